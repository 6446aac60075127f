// Isolated-world half of the bridge, in the top frame only: forwards the page's calls to the
// host with the address of the document that made them, and hands the host's answers back.
//
// How a call made by another document is told apart from this page's own: calls arrive only
// over the channel the page-world half handed over as the page started (requests dispatched as
// events by anyone are not calls). Only a document of the same origin, or one that shares this
// page's relaxed document.domain, can reach this window's window.ventarol at all. While this
// page's domain is relaxed, such a document can make its calls through this page's own
// functions (a Promise of this page, a timer with a string), and no stack tells those apart:
// every call is then sent as a call of no document, which the host refuses.
(() => {
  "use strict";
  const host = window.webkit.messageHandlers.ventarol;
  const handshake = "ventarol:bridge";
  let port = null;

  // The address of the document that made a call: this page's, unless its domain is relaxed.
  const caller = () => (document.domain === location.hostname ? location.href : "about:blank");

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
      url: caller(),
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
