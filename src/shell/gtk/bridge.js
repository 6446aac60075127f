// Page-world half of the bridge, put into every page: window.ventarol.invoke(command, args)
// returns a Promise.
// Calls travel to the relay of our isolated world as DOM events carrying JSON strings.
(() => {
  "use strict";
  const requestEvent = "ventarol:invoke";
  const answerEvent = "ventarol:answer";
  const pending = new Map();
  let lastId = 0;

  window.addEventListener(answerEvent, (event) => {
    if (typeof event.detail !== "string") return;
    let answer;
    try {
      answer = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    let value;
    try {
      value = JSON.parse(answer.payload);
    } catch (error) {
      call.reject(error);
      return;
    }
    (answer.ok ? call.resolve : call.reject)(value);
  });

  const invoke = (command, args = {}) =>
    new Promise((resolve, reject) => {
      const id = ++lastId;
      let detail;
      try {
        detail = JSON.stringify({ id, command, args });
      } catch (error) {
        reject(error);
        return;
      }
      pending.set(id, { resolve, reject });
      window.dispatchEvent(new CustomEvent(requestEvent, { detail }));
    });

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
