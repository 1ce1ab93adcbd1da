// The program's WebAssembly, compiled beside the page since it was read
// (wasm_start.js), instantiated with what the program imports.
Module.instantiateWasm = function (imports, receive) {
  korvelaWasm.then(function (module) {
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      receive(instance, module);
    });
  }).catch(function (e) {
    abort('the program could not be started: ' + e);
  });
  return {};
};
