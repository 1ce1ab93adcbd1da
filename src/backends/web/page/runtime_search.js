// A learning platform's run-time as the standards say to look for one: an
// object of the name given, up the chain of parent frames from this page,
// then up from the window that opened it.  A frame of another origin cannot
// be looked into: the search ends there (a package served from another
// site runs as the plain page).  null when there is none.
var korvelaFindRuntime = (function () {
  function lookUp(from, name) {
    for (var w = from, hops = 0; w && hops < 500; ++hops) {
      try {
        if (w[name]) return w[name];
      } catch (e) {
        return null;
      }
      var parent;
      try {
        parent = w.parent;
      } catch (e) {
        return null;
      }
      if (!parent || parent === w) return null;
      w = parent;
    }
    return null;
  }
  function opener() {
    try {
      return window.opener || null;
    } catch (e) {
      return null;
    }
  }
  return function (name) {
    return lookUp(window, name) || lookUp(opener(), name);
  };
})();
