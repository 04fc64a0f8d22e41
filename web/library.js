// Emscripten library helpers that SDL2 calls but that only emscripten's own SDL2 port would pull in: linking this
// makes them part of dollhouse.js (autoResumeAudioContext starts the audio on the first touch, click or key).
mergeInto(LibraryManager.library, {
  dollhouse_web_library__deps: ['$autoResumeAudioContext', '$dynCall'],
  dollhouse_web_library: function() {},
});
