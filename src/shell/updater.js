// The updater's page interface: attaches to the bridge object when there is one. Its operations
// are calls like any other and pass the page access policy, which grants none of them.
(() => {
  "use strict";
  const bridge = window.ventarol;
  if (!bridge || typeof bridge.invoke !== "function" || !Object.isExtensible(bridge)) return;
  const call = (operation) => (args = {}) => bridge.invoke(`plugin:updater|${operation}`, args);
  Object.defineProperty(bridge, "updater", {
    value: Object.freeze({
      check: call("check"),
      download: call("download"),
      install: call("install"),
      downloadAndInstall: call("download_and_install"),
    }),
    enumerable: true,
  });
  Object.freeze(bridge);
})();
