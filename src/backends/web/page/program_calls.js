// The page's calls into the program beyond the lesson, the functions
// browser_exports.cpp gives the page (the class report, the texts check):
// bytes in through the program's memory, lists of byte strings back out.
var korvelaCalls = (function () {
  var ready = new Promise(function (resolve) {
    var before = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
      if (before) before();
      resolve();
    };
  });
  function withBytes(bytes, use) {
    var at = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    try {
      return use(at, bytes.length);
    } finally {
      _free(at);
    }
  }
  function withText(text, use) {
    return withBytes(new TextEncoder().encode(text), use);
  }
  // The parts of a result, as bytes; the result is freed.
  function parts(result) {
    var list = [];
    try {
      for (var i = 0, n = _korvela_parts_count(result); i < n; ++i) {
        var at = _korvela_part(result, i);
        list.push(HEAPU8.slice(at, at + _korvela_part_size(result, i)));
      }
    } finally {
      _korvela_parts_free(result);
    }
    return list;
  }
  function lines(result) {
    var decoder = new TextDecoder();
    return parts(result).map(function (bytes) { return decoder.decode(bytes); });
  }
  // The first `limit` + 1 bytes of a picked or dropped file: enough to tell
  // one that is too large, without reading all of one that is huge.
  function head(file, limit) {
    return file.slice(0, limit + 1).arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }
  return { ready: ready, withBytes: withBytes, withText: withText, parts: parts, lines: lines, head: head };
})();
