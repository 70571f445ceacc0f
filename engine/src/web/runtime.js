// What the game's runtime needs of emscripten in the browser beyond its
// defaults.
//
// The main thread waits only for the game's own workers (the image decoder
// started ahead of a screen, a frame sheet's reader), and only for work they
// finish without it: while it waits it still carries out their file reads,
// which run on its side. Those waits are short and expected, so emscripten's
// warning for any wait on the main thread is not given.
//
// SDL's sound calls the mixer back through dynCall from JavaScript of its
// own, which emscripten does not see: it comes with the check above, which
// every threaded build links.
mergeInto(LibraryManager.library, {
  emscripten_check_blocking_allowed__deps: ['$dynCall'],
  emscripten_check_blocking_allowed: function() {},
});
