// The body of an async function run in the program's own script world of the top frame, out of
// the page's reach, with the arguments:
//   kind    "drop" or "paste"
//   origin  the origin of the site page the program gives the files to
//   x, y    the drop point, in the view's CSS pixels
//   files   JSON: [{ name, type, modified, data }] with the bytes in Base64
// It gives the files to the document they were meant for (under the drop point, or holding the
// focus for a paste), the way a browser does: a drop whose dataTransfer holds them, or a paste
// whose clipboardData does. A document of another origin than the site page's (a frame of
// another host, a sandboxed frame) gets nothing, nor does any document when the top frame no
// longer shows the site page. Answers whether a document got them.
if (location.origin !== origin) return false;
let view = window;
let left = x;
let top = y;
let target = null;
// The element under the point or holding the focus, inside open shadow trees too.
const innermost = (doc) => {
  let element = kind === "drop" ? doc.elementFromPoint(left, top) : doc.activeElement;
  while (element !== null && element.shadowRoot) {
    const root = element.shadowRoot;
    const inner = kind === "drop" ? root.elementFromPoint(left, top) : root.activeElement;
    if (inner === null || inner === element) break;
    element = inner;
  }
  return element;
};
while (target === null) {
  const doc = view.document;
  const element = innermost(doc);
  if (element === null) {
    if (kind === "drop") return false;
    target = doc.body ?? doc.documentElement;
  } else if (element instanceof view.HTMLIFrameElement || element instanceof view.HTMLFrameElement) {
    const inner = element.contentDocument;
    if (inner === null || inner.defaultView === null || inner.defaultView.location.origin !== origin) {
      return false;
    }
    if (kind === "drop") {
      const box = element.getBoundingClientRect();
      const style = view.getComputedStyle(element);
      left -= box.left + element.clientLeft + parseFloat(style.paddingLeft);
      top -= box.top + element.clientTop + parseFloat(style.paddingTop);
    }
    view = inner.defaultView;
  } else if (element instanceof view.HTMLObjectElement || element instanceof view.HTMLEmbedElement) {
    return false;
  } else {
    target = element;
  }
}
const bytes = (base64) => {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
};
const transfer = new view.DataTransfer();
for (const file of JSON.parse(files)) {
  transfer.items.add(new view.File([bytes(file.data)], file.name,
                                   { type: file.type, lastModified: file.modified }));
}
const init = { bubbles: true, cancelable: true, composed: true };
const event = kind === "drop"
  ? new view.DragEvent("drop", { ...init, clientX: left, clientY: top, dataTransfer: transfer })
  : new view.ClipboardEvent("paste", { ...init, clipboardData: transfer });
target.dispatchEvent(event);
return true;
