// Run in a script world of the program's own in each frame as its window is made, before any
// script of the page; evaluates to a function that is given the frame's report function
// (data_link_reports.cpp). A click that reaches a link to a data: file with a `download`
// attribute (a user's click, a key that activates the link, a script's click() or dispatched
// click of a link in the document) is seen at the window first, in the capture phase, which the
// page's scripts, in their own world, can neither remove nor get ahead of.
(report) => {
  window.addEventListener("click", (event) => {
    for (const node of event.composedPath()) {
      if (!(node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement)) continue;
      if (node.hasAttribute("download") && node.href.startsWith("data:")) {
        report(node.href, node.getAttribute("download"));
      }
      return;
    }
  }, true);
}
