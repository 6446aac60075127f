// Run in the page's own world of each frame as its window is made, before any script of the
// page; evaluates to a function that is given the frame's report function
// (data_link_reports.cpp). A link in no document (made, clicked and dropped: the common way to
// save what a page made) has no window for its click to pass, so click() and dispatchEvent() of
// the page's world report such a link themselves, with the engine's own functions taken before
// the page could change them. A page that swaps them loses only its own downloads: which frame a
// report is from is never taken from the page.
(report) => {
  const apply = Reflect.apply;
  const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
  const connected = getter(Node, "isConnected");
  const closest = Element.prototype.closest;
  const hasAttribute = Element.prototype.hasAttribute;
  const getAttribute = Element.prototype.getAttribute;
  const anchorHref = getter(HTMLAnchorElement, "href");
  const areaHref = getter(HTMLAreaElement, "href");
  const eventType = getter(Event, "type");
  const startsWith = String.prototype.startsWith;
  const click = HTMLElement.prototype.click;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const hrefOf = (link) => {
    try { return apply(anchorHref, link, []); } catch {}
    try { return apply(areaHref, link, []); } catch {}
    return "";
  };
  const tell = (node) => {
    try {
      if (apply(connected, node, [])) return;
      const link = apply(closest, node, ["a[href], area[href]"]);
      if (!link || !apply(hasAttribute, link, ["download"])) return;
      const href = hrefOf(link);
      if (apply(startsWith, href, ["data:"])) report(href, apply(getAttribute, link, ["download"]));
    } catch {}
  };
  HTMLElement.prototype.click = {
    click() { tell(this); return apply(click, this, []); }
  }.click;
  EventTarget.prototype.dispatchEvent = {
    dispatchEvent(event) {
      try { if (apply(eventType, event, []) === "click") tell(this); } catch {}
      return apply(dispatchEvent, this, [event]);
    }
  }.dispatchEvent;
}
