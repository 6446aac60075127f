// Run in the viewer's frame as its window is made, before the viewer's own scripts: gives the
// function that prints the whole document once the viewer has every page (PDF.js prints only
// then; asked earlier it says it is not ready, and nothing prints), and takes the viewer's own
// Ctrl+P the same way. Asked again while waiting, it still prints once.
(() => {
  let waiting = false;
  const printWhenLoaded = (app) => app.initializedPromise.then(() => {
    const print = () => { waiting = false; app.triggerPrinting(); };
    if (app.pdfViewer.pagesCount > 0 && app.pdfViewer.pageViewsReady) print();
    else app.eventBus.on("pagesloaded", print, { once: true });
  });
  const print = () => {
    if (waiting) return;
    waiting = true;
    if (window.PDFViewerApplication) printWhenLoaded(window.PDFViewerApplication);
    else window.addEventListener("DOMContentLoaded",
                                 () => printWhenLoaded(window.PDFViewerApplication), { once: true });
  };
  window.addEventListener("keydown", (event) => {
    if (event.keyCode === 80 && event.ctrlKey && !event.altKey && !event.shiftKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      print();
    }
  }, true);
  return print;
})()
