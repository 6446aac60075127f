// Isolated-world half of the bridge, in the top frame only: forwards the page's calls to the
// host with the address of the document that made them, and hands the host's answers back.
//
// How a call made by another document is told apart from this page's own: calls arrive only
// over the channel the page-world half handed over as the page started (requests dispatched as
// events by anyone are not calls). Only a document of the same origin, or one that shares this
// page's relaxed document.domain, can reach this window's window.ventarol at all; while this
// page's domain is relaxed, a call whose stack holds code of a document of another origin is
// that document's call and is sent with that document's address, which the host refuses.
(() => {
  "use strict";
  const host = window.webkit.messageHandlers.ventarol;
  const handshake = "ventarol:bridge";
  let port = null;

  const isWeb = (url) => url.protocol === "https:" || url.protocol === "http:";

  // The address of the document whose code made a call with this stack.
  const caller = (stack) => {
    if (document.domain === location.hostname) return location.href;
    if (typeof stack !== "string" || stack === "") return "about:blank";
    for (const line of stack.split("\n")) {
      const where = /^(.*):\d+:\d+$/.exec(line.slice(line.lastIndexOf("@") + 1));
      if (!where) continue;
      let url;
      try {
        url = new URL(where[1]);
      } catch {
        continue;
      }
      if (isWeb(url) && url.origin !== location.origin) return url.href;
    }
    return location.href;
  };

  const forward = async (data) => {
    if (typeof data !== "string") return;
    let request;
    try {
      request = JSON.parse(data);
    } catch {
      return;
    }
    const message = JSON.stringify({
      command: request.command,
      args: request.args,
      url: caller(request.stack),
    });
    const answer = (ok, payload) => port.postMessage(JSON.stringify({ id: request.id, ok, payload }));
    try {
      answer(true, String(await host.postMessage(message)));
    } catch (error) {
      answer(false, error instanceof Error ? error.message : String(error));
    }
  };

  // The first handshake is the page-world half's, made as the page started; any later one is
  // somebody else's. The page's own listeners never see it.
  window.addEventListener(
    "message",
    (event) => {
      if (event.data !== handshake) return;
      event.stopImmediatePropagation();
      if (port !== null || event.source !== window || event.ports.length !== 1) return;
      port = event.ports[0];
      port.onmessage = (message) => forward(message.data);
    },
    true
  );
})();
