// The program's environment is node's (emscripten starts it with an
// environment of its own): PLUMB_BATTERY_TRACE and the like reach the tests.
Module['preRun'] = (Module['preRun'] || []).concat(function () {
  if (typeof process === 'object' && process.env) Object.assign(ENV, process.env);
});
