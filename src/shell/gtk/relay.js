// Isolated-world half of the bridge, in the top frame only: forwards the page's calls to the
// host with this frame's own address, and hands the host's answers back to the page.
(() => {
  "use strict";
  const requestEvent = "ventarol:invoke";
  const answerEvent = "ventarol:answer";
  const host = window.webkit.messageHandlers.ventarol;

  const answer = (id, ok, payload) =>
    window.dispatchEvent(
      new CustomEvent(answerEvent, { detail: JSON.stringify({ id, ok, payload }) })
    );

  window.addEventListener(requestEvent, async (event) => {
    if (typeof event.detail !== "string") return;
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    const message = JSON.stringify({
      command: request.command,
      args: request.args,
      url: window.location.href,
    });
    try {
      answer(request.id, true, String(await host.postMessage(message)));
    } catch (error) {
      answer(request.id, false, error instanceof Error ? error.message : String(error));
    }
  });
})();
