// Run in each frame's page world as its window is made, before any script of its document: puts
// a wrapper in place of each page function that can make the engine ask the window something
// (the clipboard, the location, a message dialog, print()). Each wrapper tells the window that
// the call begins, makes it, and tells the window that it ended, thrown or not; `report(kind,
// begins)` is the extension's own function, held only in these closures, and names the calling
// frame itself. What the wrappers need is taken here, before the page can change it.
(report) => {
  const apply = Reflect.apply;
  const describe = Object.getOwnPropertyDescriptor;
  const define = Object.defineProperty;
  const above = Object.getPrototypeOf;
  const lower = (text) => apply(String.prototype.toLowerCase, text, []);

  // Wraps `object[name]` where it is defined (on `object` or the first of its prototypes).
  // `kind`: what its calls ask for, or a function that tells it from a call's arguments (nothing
  // when that call asks for nothing).
  const wrap = (object, name, kind) => {
    let holder = object;
    while (holder && !describe(holder, name)) holder = above(holder);
    const held = holder && describe(holder, name);
    if (!held || typeof held.value !== "function") return;
    const original = held.value;
    // A method, as the engine's own are: named alike, no constructor.
    const wrapper = {
      [name](...args) {
        const asks = typeof kind === "function" ? kind(args) : kind;
        if (!asks) return apply(original, this, args);
        report(asks, true);
        try {
          return apply(original, this, args);
        } finally {
          report(asks, false);
        }
      },
    }[name];
    define(wrapper, "length", { value: original.length });
    define(holder, name, {
      value: wrapper,
      writable: held.writable,
      enumerable: held.enumerable,
      configurable: held.configurable,
    });
  };

  const proto = (type) => (typeof type === "function" ? type.prototype : undefined);
  wrap(proto(self.Clipboard), "readText", "clipboard");
  wrap(proto(self.Clipboard), "read", "clipboard");
  const commands = { paste: "clipboard", print: "print" };
  wrap(proto(self.Document), "execCommand", (args) =>
    typeof args[0] === "string" && describe(commands, lower(args[0]))?.value);
  wrap(proto(self.Geolocation), "getCurrentPosition", "geolocation");
  wrap(proto(self.Geolocation), "watchPosition", "geolocation");
  for (const name of ["alert", "confirm", "prompt"]) wrap(self, name, "dialog");
  wrap(self, "print", "print");
}
