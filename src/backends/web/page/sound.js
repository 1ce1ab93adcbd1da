// The lesson's tone on the page: silent until the browser allows sound (a
// page may play none before the student's first key, which unlocks it:
// keyboard.js), then square waves queued one after another, as the program
// asks for them (browser_backend.cpp).  No sound is never a failure.
var korvelaSound = (function () {
  var audio = null, soundEnd = 0;
  function unlock() {
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume().catch(function () {});
    } catch (e) {
      audio = null;
    }
  }
  function tone(hz, ms) {
    if (!audio || audio.state !== 'running') return;
    try {
      var start = Math.max(audio.currentTime, soundEnd);
      var oscillator = audio.createOscillator(), gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = hz;
      gain.gain.value = 0.1;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(start);
      oscillator.stop(start + ms / 1000);
      soundEnd = start + ms / 1000;
    } catch (e) {
      // no sound is no failure
    }
  }
  // What is left of the queued tones, for the program's wait for them.
  function tonesLeftMs() {
    return audio && audio.state === 'running' ? Math.max(0, (soundEnd - audio.currentTime) * 1000) : 0;
  }
  return { unlock: unlock, tone: tone, tonesLeftMs: tonesLeftMs };
})();
