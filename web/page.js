// The page around the game: what the browser's host (engine/src/host_web.cpp)
// asks of it, and the browser's events that cannot wait for a frame.
//
// The page's address carries the game's test surface: ?start=race1&seed=7
// &frames=600&stats=1&trace=1&script=/path/to/script.txt&set=var4=1 become
// the game's options (--start race1 ...). A script is fetched from the page's
// own site only. The trace's lines come on the console as "trace {...}", each
// state dump as "state FILE {...}" and each screenshot as "shot FILE"; all are
// also kept in window.laptap for a test that drives the page.
'use strict';

(function() {
  const canvas = document.getElementById('canvas');
  const $ = (id) => document.getElementById(id);

  // What a test (or a curious player in the console) can read.
  const laptap = window.laptap = {
    trace: [],      // the trace's events, parsed
    states: {},     // state dumps by file name, parsed
    shots: [],      // screenshot file names, in order
    times: {},      // performance.now() at the first frame
    ended: false,
    exitStatus: null,
    readFile: (path) => Module.FS.readFile(path),
    // The frame the run is at (-1 before it starts), and the state now
    // (null before the run starts).
    frame: () => (running ? Module._laptap_web_frame() : -1),
    state: () => {
      if (laptap.frame() < 0) return null;
      Module.FS.mkdirTree('/run');
      const path = '/run/now.json';
      const bytes = new TextEncoder().encode(path + '\0');
      const at = Module._malloc(bytes.length);
      Module.HEAPU8.set(bytes, at);
      Module._laptap_web_state(at);
      Module._free(at);
      return JSON.parse(new TextDecoder().decode(Module.FS.readFile(path)));
    },
  };

  // The address's options, as the command line would give them.
  const flags = ['stats', 'stretch', 'full-redraw', 'check-redraw'];
  const valued = ['start', 'seed', 'frames', 'set'];
  const args = [];
  const params = new URLSearchParams(location.search);
  let scriptUrl = null, wantTrace = false;
  for (const [name, value] of params) {
    if (flags.includes(name)) {
      if (value !== '0') args.push('--' + name);
    } else if (valued.includes(name)) {
      args.push('--' + name, value);
    } else if (name === 'trace') {
      wantTrace = value !== '0';
    } else if (name === 'script') {
      const url = new URL(value, location.href);
      if (url.origin === location.origin) scriptUrl = url.href;
      else console.warn('laptap: a script comes from this site only; ' + url.origin + ' is another');
    } else {
      console.warn('laptap: the address names no option "' + name + '"');
    }
  }
  if (wantTrace) args.push('--trace', '/dev/laptap-trace');
  if (scriptUrl) args.push('--script', '/run/script.txt');

  // Lines of a device file, to a callback a line.
  function lineDevice(name, onLine) {
    let bytes = [];
    Module.FS.createDevice('/dev', name, null, (code) => {
      if (code === null || code === 10) {
        if (bytes.length) onLine(new TextDecoder().decode(new Uint8Array(bytes)));
        bytes = [];
      } else {
        bytes.push(code);
      }
    });
  }

  function setUp() {
    if (wantTrace) {
      lineDevice('laptap-trace', (line) => {
        console.log('trace ' + line);
        laptap.trace.push(JSON.parse(line));
      });
    }
    if (!scriptUrl) return;
    Module.addRunDependency('laptap-script');
    fetch(scriptUrl, {cache: 'no-store'})
      .then((r) => r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status + ' ' + r.statusText)))
      .then((bytes) => {
        Module.FS.mkdirTree('/run');
        Module.FS.writeFile('/run/script.txt', new Uint8Array(bytes));
      })
      .catch((e) => console.warn('laptap: the script ' + scriptUrl + ' cannot be read (' + e.message + ')'))
      .finally(() => Module.removeRunDependency('laptap-script'));
  }

  // What the host tells the page.
  const page = {
    setFullscreen(on) {
      if (on && !document.fullscreenElement) enterFullscreen();
      else if (!on && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    },
    // A script's window size: the canvas at w x h CSS pixels.
    setViewSize(w, h) {
      canvas.classList.add('sized');
      canvas.style.width = w + 'px';
      canvas.style.height = h + 'px';
      window.dispatchEvent(new Event('resize'));
      return true;
    },
    hear(what, detail) {
      if (what === 'first-frame') {
        laptap.times.firstFrame = performance.now();
        $('loading').hidden = true;
        placeFullscreenButton();
        // What came before the run could hear it.
        if (upright.matches) tell(Upright);
        if (document.hidden) tell(Hidden);
      } else if (what === 'captured') {
        captured(detail);
      } else if (what === 'ended') {
        laptap.ended = true;
        laptap.exitStatus = 0;
        showEnded('Thanks for playing', '');
      }
    },
  };

  function captured(file) {
    if (/\.json$/i.test(file)) {
      const text = new TextDecoder().decode(Module.FS.readFile(file));
      console.log('state ' + file + ' ' + text.replace(/\s*\n\s*/g, ' '));
      laptap.states[file] = JSON.parse(text);
    } else {
      console.log('shot ' + file);
      laptap.shots.push(file);
    }
  }

  function showEnded(title, text) {
    $('ended-title').textContent = title;
    $('ended-text').textContent = text;
    $('loading').hidden = true;
    $('ended').hidden = false;
  }
  $('again').addEventListener('click', () => location.reload());

  // Fullscreen: the whole page (its panels over the game too), landscape
  // where the browser can hold it so.
  function enterFullscreen() {
    const root = document.documentElement;
    if (!root.requestFullscreen) return;
    root.requestFullscreen({navigationUI: 'hide'})
      .then(() => screen.orientation && screen.orientation.lock ? screen.orientation.lock('landscape') : null)
      .catch(() => {});
  }
  // The button sits in the bars beside the game's view, where there is room.
  function placeFullscreenButton() {
    const button = $('fullscreen');
    const w = window.innerWidth, h = window.innerHeight;
    const bar = (w - h * 1136 / 640) / 2;
    button.hidden = !document.fullscreenEnabled || !!document.fullscreenElement || bar < 56 ||
        !$('loading').hidden;
  }
  $('fullscreen').addEventListener('click', (e) => {
    e.stopPropagation();
    enterFullscreen();
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', placeFullscreenButton);
  window.addEventListener('resize', placeFullscreenButton);

  // The host's events that cannot wait for a frame: a hidden page gets none.
  const Hidden = 0, Shown = 1, Upright = 2, Turned = 3, SoundAllowed = 4;
  let running = false, pending = [];
  function tell(what) {
    if (running) Module._laptap_web_page(what);
    else pending.push(what);
  }

  // Sound: the browser allows it from the first touch, click or key on; the
  // audio context is made then, inside that gesture, for SDL to play into.
  let audio = null;
  function allowSound() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    Module.SDL2 = Object.assign(Module.SDL2 || {}, {audioContext: audio});
    if (document.hidden) audio.suspend();
    tell(SoundAllowed);
    for (const type of ['pointerdown', 'touchstart', 'keydown']) window.removeEventListener(type, allowSound, true);
  }
  for (const type of ['pointerdown', 'touchstart', 'keydown']) window.addEventListener(type, allowSound, true);

  // A hidden or closed page is a phone's background: the game pauses and
  // keeps what it must (the coins of a race), and the sound stops.
  function hidden() {
    tell(Hidden);
    if (audio) audio.suspend();
  }
  function shown() {
    tell(Shown);
    if (audio) audio.resume();
  }
  document.addEventListener('visibilitychange', () => (document.hidden ? hidden() : shown()));
  window.addEventListener('pagehide', hidden);
  window.addEventListener('pageshow', (e) => { if (e.persisted && !document.hidden) shown(); });

  // A phone held upright says to turn it, and the game waits.
  const upright = window.matchMedia('(orientation: portrait) and (pointer: coarse)');
  function orientation() {
    $('turn').hidden = !upright.matches;
    tell(upright.matches ? Upright : Turned);
  }
  upright.addEventListener('change', orientation);

  // A long press shows no menu, a pinch no zoom: the page is the game alone.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('gesturestart', (e) => e.preventDefault());

  window.Module = {
    canvas,
    arguments: args,
    preRun: [setUp],
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) $('progress').style.width = (100 * Number(m[1]) / Number(m[2])) + '%';
    },
    onRuntimeInitialized: () => {
      running = true;
      for (const what of pending) Module._laptap_web_page(what);
      pending = [];
    },
    onExit: (status) => {
      laptap.ended = true;
      laptap.exitStatus = status;
      if (status !== 0) showEnded('Lap Tap could not start', 'See the browser\'s console for why.');
    },
    onAbort: (what) => {
      laptap.ended = true;
      showEnded('Lap Tap stopped', String(what || ''));
    },
    laptapPage: page,
    javaClasses: window.LapTapServices ? {'com/dravenko/utils/NativeUtils': window.LapTapServices} : {},
  };
  if (upright.matches) $('turn').hidden = false;
})();
