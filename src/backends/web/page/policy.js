// A Content-Security-Policy that forbids compiling WebAssembly stops the
// program before it runs (the page needs 'wasm-unsafe-eval' in script-src,
// besides 'unsafe-inline' for its inlined scripts): nothing was sent to a
// platform, no attempt was started there, and the page says why in place of
// the plain "a fault in the program".
var korvelaPolicy = (function () {
  var blockedWasm = false;
  document.addEventListener('securitypolicyviolation', function (e) {
    if (e.blockedURI === 'wasm-eval' || /wasm/.test(e.violatedDirective + ' ' + e.originalPolicy)) blockedWasm = true;
  });
  // What to say for the program's abort `what`; null when the policy did not stop it.
  function whyStopped(what) {
    if (blockedWasm || /Content Security Policy|wasm-unsafe-eval|wasm-eval/i.test(String(what))) {
      return "This site's Content-Security-Policy does not allow WebAssembly, which the lesson is made of: " +
        "it needs 'wasm-unsafe-eval' in script-src." +
        (korvelaPlatform.inside ? ' Nothing was sent to the learning platform; ask its administrator.' : '');
    }
    return null;
  }
  return { whyStopped: whyStopped };
})();
