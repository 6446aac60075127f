// Isolated-world half of the bridge, in the top frame only: forwards the page's calls to the
// host with this frame's own address, and hands the host's answers back to the page. It also
// tells the host, just before the top frame follows a link or submits a form, where it is about
// to go, so that the host can judge the navigation before its request leaves.
(() => {
  "use strict";
  const requestEvent = "ventarol:invoke";
  const answerEvent = "ventarol:answer";
  const host = window.webkit.messageHandlers.ventarol;
  const navigation = window.webkit.messageHandlers.ventarolNavigation;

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

  // A form's named controls shadow its own properties, so they are read through the prototype.
  const formGetter = (name) =>
    Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, name).get;
  const formAction = formGetter("action");
  const formMethod = formGetter("method");

  // The browsing context an element's navigation goes to is this frame when its target (its own
  // attribute, else the document's base target) names no other one.
  const ownFrameTargets = new Set(["", "_self", "_top", "_parent"]);
  const targetsThisFrame = (element, attribute) => {
    const base = document.querySelector("base[target]");
    const target = element.hasAttribute(attribute)
      ? element.getAttribute(attribute)
      : base
        ? base.getAttribute("target")
        : "";
    return ownFrameTargets.has(target.trim().toLowerCase());
  };

  // A plain click (no modifier, which would ask for another window or a download) on a link
  // aimed at this frame: the link's address.
  const linkDestination = (event) => {
    if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) {
      return null;
    }
    const link = event
      .composedPath()
      .find(
        (node) =>
          (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) &&
          node.hasAttribute("href")
      );
    if (!link || link.hasAttribute("download") || !targetsThisFrame(link, "target")) return null;
    return link.href;
  };

  // A form submitted to this frame: its action address. A submit button's own attributes
  // stand in for the form's.
  const formDestination = (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement)) return null;
    const submitter = event.submitter;
    const own = (attribute) => submitter != null && submitter.hasAttribute(attribute);
    const method = own("formmethod") ? submitter.formMethod : formMethod.call(form);
    if (method === "dialog") return null;
    const aimed = own("formtarget")
      ? targetsThisFrame(submitter, "formtarget")
      : targetsThisFrame(form, "target");
    if (!aimed) return null;
    return own("formaction") && submitter.getAttribute("formaction") !== ""
      ? submitter.formAction
      : formAction.call(form);
  };

  // Announces only what survives every listener of the page: the check runs in a listener added
  // while the event is being captured at the window, which puts it last in the bubbling phase
  // there, right before the default action. An event stopped on its way announces nothing.
  const announce = (type, kind, destination) => {
    let current = null;
    const afterDispatch = (event) => {
      window.removeEventListener(type, afterDispatch);
      if (event !== current) return;
      current = null;
      if (event.defaultPrevented) return;
      const url = destination(event);
      if (url) navigation.postMessage(`${kind} ${url}`);
    };
    window.addEventListener(
      type,
      (event) => {
        current = event;
        window.removeEventListener(type, afterDispatch);
        window.addEventListener(type, afterDispatch);
      },
      true
    );
  };
  announce("click", "link", linkDestination);
  announce("submit", "form", formDestination);
})();
