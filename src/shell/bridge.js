// Page-world half of the bridge, put into every page: window.ventarol.invoke(command, args)
// returns a Promise.
// Calls travel to the relay of our isolated world over a message channel whose other end goes
// to the relay as the page starts, before any script of the page runs: no other document can
// send on it or read what comes back, even one that can reach this window (document.domain).
(() => {
  "use strict";
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const channel = new MessageChannel();
  const port = channel.port1;
  const post = MessagePort.prototype.postMessage;
  const pending = new Map();
  const take = Map.prototype.get;
  const forget = Map.prototype.delete;
  const keep = Map.prototype.set;
  let lastId = 0;

  port.onmessage = (event) => {
    if (typeof event.data !== "string") return;
    let answer;
    try {
      answer = parse(event.data);
    } catch {
      return;
    }
    const call = take.call(pending, answer.id);
    if (!call) return;
    forget.call(pending, answer.id);
    let value;
    try {
      value = parse(answer.payload);
    } catch (error) {
      call.reject(error);
      return;
    }
    (answer.ok ? call.resolve : call.reject)(value);
  };

  const invoke = (command, args = {}) =>
    new Promise((resolve, reject) => {
      const id = ++lastId;
      let request;
      try {
        request = stringify({ id, command, args });
      } catch (error) {
        reject(error);
        return;
      }
      keep.call(pending, id, { resolve, reject });
      post.call(port, request);
    });

  window.postMessage("ventarol:bridge", "*", [channel.port2]);

  // invoke itself is fixed; the object stays open for the updater's interface, which closes it.
  const bridge = {};
  Object.defineProperty(bridge, "invoke", { value: invoke, enumerable: true });
  Object.defineProperty(window, "ventarol", {
    value: bridge,
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
