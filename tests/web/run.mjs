// The web build's tests in a real browser: node tests/web/run.mjs --site
// build-web/site --npm build-web/npm --out DIR [--test NAME]... (CTest runs
// each test on its own: tests/web/CMakeLists.txt). Screenshots go to DIR.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Game, Script, desktop, patience, launchChromium, loadPlaywright, phone, putRecords, readPng, readRecords, colours,
         spot, startServer, storeText, writePng } from './game.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Spots of the layout (as tests/game/garage_test.cpp has them).
const kPlay = [580, 70], kRight = [936, -320], kBuy = [568, -580];
const kRate = [850, 70];
const kGap = 80;  // frames between taps: the garage's slide takes 60

// Holds a finger at CSS pixel (x, y) through the browser's touch events.
async function touch(game, type, x, y) {
  const cdp = game.cdp || (game.cdp = await game.context.newCDPSession(game.page));
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
}

// The page as the phone's background sees it: hidden, then shown again.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

const synced = (after) => (e) => e.event === 'storage_synced' && e.ok && e.frame >= after;

const tests = {
  // The page is the game alone; it loads with nothing on the console, and
  // the splash hands over to the garage.
  async loadsCleanAndHandsOverToTheGarage({ browser, base, figures }) {
    const game = await Game.open(browser, base);
    const start = Date.now();
    await game.load({ trace: 1 });
    await game.event((e) => e.event === 'scene_replaced' && e.scene === 'CarMenu', 'the garage');
    const times = await game.page.evaluate(() => ({
      firstFrame: window.laptap.times.firstFrame,
      now: performance.now(),
    }));
    figures.firstFrameMs = Math.round(times.firstFrame);
    figures.garageMs = Math.round(times.now);
    figures.wallToGarageMs = Date.now() - start;
    assert.deepEqual(game.errors(), []);
    assert.deepEqual(game.warnings(), []);
    // Nothing of a default page: only our elements, the loading bar gone.
    const page = await game.page.evaluate(() => ({
      title: document.title,
      ids: [...document.body.children].filter((e) => e.tagName !== 'SCRIPT').map((e) => e.id),
      visible: [...document.body.children].filter((e) => e.tagName !== 'SCRIPT' && !e.hidden).map((e) => e.id),
      canvas: [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight],
    }));
    assert.equal(page.title, 'Lap Tap');
    assert.deepEqual(page.ids, ['canvas', 'loading', 'turn', 'fullscreen', 'ended']);
    assert.deepEqual(page.visible, ['canvas', 'fullscreen']);
    assert.deepEqual(page.canvas, [844, 390, 844, 390]);
    await game.close();
  },

  // A finger on the right half speeds the car up frame by frame, one on the
  // left half slows it down, as the native runs do with scripted touches.
  async touchesOnTheHalvesThrottleAndBrake({ browser, base }) {
    const game = await Game.open(browser, base);
    await game.load({ start: 'race1' });
    await game.frame(10);
    const cruise = await game.state();
    assert.equal(cruise.screen, 'Level1');
    await touch(game, 'touchStart', 700, 200);
    const pressed = (await game.state()).frame;
    await game.frame(pressed + 40);
    const fast = await game.state();
    assert.ok(fast.globals.fast, 'the right half throttles');
    assert.ok(fast.layer.speed > cruise.layer.speed, `speed ${fast.layer.speed} > ${cruise.layer.speed}`);
    await touch(game, 'touchEnd');
    await touch(game, 'touchStart', 140, 200);
    const braking = (await game.state()).frame;
    await game.frame(braking + 40);
    const slow = await game.state();
    assert.ok(slow.globals.slow, 'the left half brakes');
    assert.ok(!slow.globals.fast);
    assert.ok(slow.layer.speed < fast.layer.speed, `speed ${slow.layer.speed} < ${fast.layer.speed}`);
    await touch(game, 'touchEnd');
    assert.deepEqual(game.errors(), []);
    await game.close();
  },

  // A car bought with coins, and the coins of a race, are there after a
  // reload: each is written when the storage says so.
  async aPurchaseAndARacesCoinsSurviveAReload({ browser, base }) {
    const game = await Game.open(browser, base);
    await game.load({ frames: 1 });
    await game.ended();
    await putRecords(game.page, [['store.txt', storeText({ Distance: 50 })]]);
    const s = new Script(844, 390);
    const right = 10 + kGap, buy = right + 20;
    s.tap(10, ...kPlay).tap(right, ...kRight).tap(buy, ...kBuy).line(buy + 10, 'state /run/bought.json');
    await game.load({ start: 'garage', trace: 1 }, s.text());
    const bought = await game.stateFile('/run/bought.json');
    assert.equal(bought.globals.total, 0);
    assert.deepEqual(bought.layer.cars[1].colour, [255, 255, 255]);
    await game.event(synced(buy + 1), 'the purchase in the storage');
    assert.match((await readRecords(game.page))['vehicles.txt'], /^1\n1\n0\n0\n0\n$/);

    // A race: the throttle held for laps; then the page is hidden and closed,
    // as a phone's browser does to a page it puts away: the coins are banked
    // as it hides, and in the storage before it closes.
    const race = new Script(844, 390).line(5, 'down 700 200').line(600, 'state /run/race.json');
    await game.load({ start: 'race1', trace: 1 }, race.text());
    const raced = await game.stateFile('/run/race.json');
    assert.ok(raced.globals.total >= 1, `laps run: ${raced.globals.total}`);
    await setHidden(game.page, true);
    const banked = await game.event((e) => e.event === 'store_write' && e.key === 'Distance' && e.value >= raced.globals.total,
                                    'the bank written as the page hid');
    await game.event(synced(banked.frame), 'the bank in the storage');
    await game.page.close({ runBeforeUnload: true });
    game.page = await game.context.newPage();
    game.page.on('console', (m) => game.heard(m.type(), m.text()));
    const again = new Script(844, 390).line(2, 'state /run/again.json');
    await game.load({ start: 'garage' }, again.text());
    const after = await game.stateFile('/run/again.json');
    assert.ok(after.globals.total >= raced.globals.total, `the race's coins are in the bank: ${after.globals.total}`);
    assert.deepEqual(after.layer.cars[1].colour, [255, 255, 255], 'the car is still owned');
    await game.close();
  },

  // A hidden page (a phone's background) stops the race at once and banks
  // its coins; shown again, the race waits paused.
  async aHiddenPagePausesTheRaceAndBanksItsCoins({ browser, base }) {
    const game = await Game.open(browser, base);
    await game.load({ start: 'race1', trace: 1 });
    await touch(game, 'touchStart', 700, 200);
    await game.page.waitForFunction(() => (window.laptap.state() || { globals: {} }).globals.total >= 1, null,
                                    { timeout: patience, polling: 'raf' });
    await touch(game, 'touchEnd');
    const before = await game.state();
    await setHidden(game.page, true);
    const hidden = await game.state();
    assert.equal(hidden.animating, false, 'nothing moves while hidden');
    const total = hidden.globals.total;
    assert.ok(total >= 1);
    await game.event((e) => e.event === 'store_write' && e.key === 'Distance' && e.value === total &&
                     e.frame >= before.frame, 'the bank written as the page hid');
    await game.event(synced(before.frame), 'the bank in the storage');
    const records = await readRecords(game.page);
    assert.match(records['store.txt'], new RegExp('\nDistance ' + total + '\n'));
    // The page's frames go on (it is hidden only to the game): the race stands still.
    await game.frame(hidden.frame + 20);
    assert.equal((await game.state()).globals.a, hidden.globals.a, 'the car stands while the page is hidden');
    await setHidden(game.page, false);
    assert.deepEqual(game.errors(), []);
    await game.close();
  },

  // No sound, and no word on the console, before the first touch; the game's
  // music plays after it.
  async soundStartsAfterTheFirstTouch({ browser, base }) {
    const game = await Game.open(browser, base);
    // What the page sends to the speakers, measured on the way.
    await game.context.addInitScript(() => {
      const connect = AudioNode.prototype.connect;
      AudioNode.prototype.connect = function(target, ...rest) {
        if (target instanceof AudioDestinationNode && !this.context.__meter) {
          const meter = this.context.__meter = this.context.createAnalyser();
          connect.call(this, meter);
          window.__level = () => {
            const samples = new Float32Array(meter.fftSize);
            meter.getFloatTimeDomainData(samples);
            return Math.max(...samples.map(Math.abs));
          };
        }
        return connect.call(this, target, ...rest);
      };
    });
    await game.load({ start: 'garage', trace: 1 });
    await game.event((e) => e.event === 'music_started', 'the garage\'s music asked for');
    const frame = (await game.state()).frame;
    await game.frame(frame + 30);
    assert.equal(await game.page.evaluate(() => !!(window.Module.SDL2 && window.Module.SDL2.audioContext)), false,
                 'no audio context before a gesture');
    assert.deepEqual(game.console.filter((m) => m.type !== 'log'), [], 'nothing said before the first touch');
    await game.page.touchscreen.tap(422, 30);
    await game.page.waitForFunction(() => window.__level && window.__level() > 0.01, null, { timeout: 60_000 });
    assert.equal(await game.page.evaluate(() => window.Module.SDL2.audioContext.state), 'running');
    assert.deepEqual(game.errors(), []);
    await game.close();
  },

  // The services answer in the browser as on the desktop, in the game's own
  // panels: after a game over the board shows the run (kept with the saves),
  // share puts the line on the clipboard (this browser has no share sheet),
  // and rate says the game has no page yet (the build names none).
  async theServicesAnswer({ browser, base, out }) {
    const game = await Game.open(browser, base, { ...desktop });
    await game.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
    const w = 1280, h = 720;
    // A crash soon after the start (as tests/game/services_test.cpp has it).
    const s = new Script(w, h).tap(140, 495, 80).line(150, 'state /run/board.json').line(150, 'shot /run/board.png')
      .line(160, 'key back').tap(180, 795, 80).line(190, 'state /run/share.json');
    await game.load({ start: 'race1', set: ['a=300', 'b=240'], trace: 1 }, s.text());
    const shared = await game.stateFile('/run/share.json');
    assert.equal(shared.layer.runState, 2, 'the race is over');
    assert.equal(shared.modal && shared.modal.title, 'SHARED!');
    const copy = game.trace.find((e) => e.event === 'clipboard');
    assert.equal(copy.ok, true);
    assert.equal(await game.page.evaluate(() => navigator.clipboard.readText()), copy.text);
    assert.match(copy.text, /^I drove \d+ laps? in Lap Tap!$/);
    const board = await game.stateFile('/run/board.json');
    assert.equal(board.modal && board.modal.title, 'BEST SCORES');
    assert.ok(board.modal.lines.includes('MEADOW'), board.modal.lines);
    await game.until(() => game.console.find((m) => m.text === 'shot /run/board.png'), 'the board\'s shot');
    writePng(out, 'desktop-board.png', await game.file('/run/board.png'));
    const written = await game.event((e) => e.event === 'file_written' && /scores\.txt$/.test(e.path), 'the board written');
    await game.event(synced(written.frame), 'the board in the storage');
    assert.match((await readRecords(game.page))['scores.txt'] || '', /\d/);
    // The garage's rate button.
    const rate = new Script(w, h).tap(10, ...kRate).line(20, 'state /run/rate.json');
    await game.load({ start: 'garage', trace: 1 }, rate.text());
    const rated = await game.stateFile('/run/rate.json');
    assert.equal(rated.modal && rated.modal.title, 'RATE LAP TAP');
    assert.ok(game.console.some((m) => m.text === 'NativeUtils: rateNow: the game shows its page'));
    assert.deepEqual(game.errors(), []);
    await game.close();
  },

  // Damaged storage is a damaged file: the defaults, one warning, the file
  // kept aside; cleared site data is a first launch.
  async damagedStorageAndClearedSiteData({ browser, base }) {
    const game = await Game.open(browser, base);
    await game.load({ frames: 1 });
    await game.ended();
    await putRecords(game.page, [['store.txt', 'laptap-store 1\nDistance 900\ncrc32 00000000\n'],
                                 ['../escape', 'x'], ['notbytes', 12]]);
    await game.load({ start: 'garage', trace: 1 });
    await game.frame(5);
    const warnings = game.warnings().map((m) => m.text);
    assert.ok(warnings.some((w) => /STORAGE: 2 record\(s\) of the browser's storage left out/.test(w)), warnings);
    assert.ok(warnings.some((w) => /STORE: \/save\/store.txt is damaged \(the checksum does not match\)/.test(w)),
              warnings);
    assert.equal((await game.state()).globals.total, 0);
    await game.event(synced(0), 'the saves in the storage');
    const kept = await readRecords(game.page);
    assert.match(kept['store.txt.damaged'], /Distance 900/);
    assert.equal(kept['../escape'], undefined, 'a record that is no file name is not kept');
    // Site data cleared: the first launch again.
    await game.page.evaluate(() => new Promise((resolve) => {
      const del = indexedDB.deleteDatabase('laptap');
      del.onsuccess = del.onerror = del.onblocked = resolve;
    }));
    await game.load({ start: 'garage', trace: 1 });
    await game.event((e) => e.event === 'file_written' && e.path === '/save/vehicles.txt', 'the first launch\'s files');
    assert.deepEqual(game.warnings(), []);
    await game.close();
  },

  // The address's options: a bad one stops the game with its reason on the
  // console and a word on the page; a script from another site is refused.
  async theAddressCarriesTheTestSurface({ browser, base }) {
    const game = await Game.open(browser, base);
    await game.page.goto(base + '?frames=many');
    assert.equal(await game.ended(), 2);
    assert.ok(game.console.some((m) => /--frames many: expected a whole number/.test(m.text)));
    assert.equal(await game.page.evaluate(() => document.getElementById('ended').hidden), false);
    await game.page.goto(base + '?script=' + encodeURIComponent('http://example.invalid/s.txt') + '&frames=2');
    await game.ended();
    assert.ok(game.console.some((m) => /a script comes from this site only/.test(m.text)));
    // A script's state dump and shot reach the console and the page.
    const s = new Script(844, 390).line(3, 'state /run/s.json').line(3, 'shot /run/s.png').line(4, 'quit');
    await game.load({ start: 'garage', trace: 1 }, s.text());
    const st = await game.stateFile('/run/s.json');
    assert.equal(st.frame, 3);
    assert.equal(st.screen, 'CarMenu');
    await game.until(() => game.console.find((m) => m.text === 'shot /run/s.png'), 'the shot');
    const png = await game.file('/run/s.png');
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.equal(await game.ended(), 0);
    await game.close();
  },

  // Every screen in the browser at a phone's size and a desktop's (below).
  async everyScreenAtAPhoneSize(context) {
    await everyScreen(context, 'phone', phone);
    // A phone held upright: the page says to turn it, and the race waits.
    const { browser, base, out } = context;
    const upright = await Game.open(browser, base, { ...phone, viewport: { width: 390, height: 844 } });
    await upright.load({ start: 'race1' });
    await upright.page.waitForFunction(() => window.laptap.frame() > 5 && !document.getElementById('turn').hidden);
    await upright.page.screenshot({ path: path.join(out, 'phone-upright.png') });
    assert.equal(await upright.page.textContent('#turn p'), 'Turn your phone sideways to play');
    assert.equal((await upright.state()).animating, false, 'the race waits while the phone is upright');
    await upright.close();
  },
  async everyScreenAtADesktopSize(context) {
    await everyScreen(context, 'desktop', desktop);
  },
};

// Every screen in the browser at a size, kept in the output folder; each
// shows its picture in the letterboxed view, with the bars beside it where
// they are wide.
async function everyScreen({ browser, base, out }, size, options) {
  const { width: w, height: h } = options.viewport;
  const [vx] = spot(w, h, 0, 640), [vx1, vy1] = spot(w, h, 1136, 0);
  let bars = null;  // the page's own colour: the game's bars must be the same
  for (const run of screenRuns(w, h)) {
    const game = await Game.open(browser, base, options);
    await game.load(run.query, (run.script || new Script(w, h)).text());
    // The result panel: its frames counted from the game over's.
    const from = run.after ? (await game.event((e) => e.event === 'service' && e.name === run.after, run.after)).frame : 0;
    await game.frame(from + run.frame);
    const file = path.join(out, `${size}-${run.name}.png`);
    const png = readPng(await game.page.screenshot({ path: file }));
    assert.ok(colours(png, vx, 0, vx1, vy1) > 20, `${file} shows a picture`);
    bars = bars || await game.page.evaluate(() => getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number));
    if (vx >= 4 && !run.filled) assert.deepEqual(png.at(2, h >> 1), bars, `${file}: the bar beside the view`);
    assert.deepEqual(game.errors(), [], file);
    await game.close();
  }
}

// The screens a player goes through, each reached by a script in the address
// and shot by the browser when the run has reached its frame.
function screenRuns(w, h) {
  const tap = (frame, at) => new Script(w, h).tap(frame, ...at);
  return [
    // The splash fills the window with its own backdrop, bars and all.
    { name: 'splash-hammer', query: {}, frame: 70, filled: true },
    { name: 'splash-logo', query: {}, frame: 250, filled: true },
    { name: 'garage', query: { start: 'garage' }, frame: 40 },
    { name: 'garage-credits', query: { start: 'garage' }, script: tap(10, [430, 70]), frame: 90 },
    { name: 'garage-cars', query: { start: 'garage' }, script: tap(10, kPlay), frame: 100 },
    { name: 'tracks', query: { start: 'tracks' }, frame: 40 },
    ...[1, 2, 3, 4, 5].map((n) => ({ name: 'race' + n, query: { start: 'race' + n },
                                     script: new Script(w, h).line(5, `down ${w - 60} ${h / 2}`), frame: 150 })),
    { name: 'race-paused', query: { start: 'race1' }, script: new Script(w, h).line(30, 'key back'), frame: 80 },
    { name: 'race-result', query: { start: 'race1', set: ['a=300', 'b=240'], trace: 1 }, after: 'submitScore',
      frame: 90 },
  ];
}

async function main() {
  const args = process.argv.slice(2);
  const opt = (name) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : undefined;
  };
  const site = opt('--site'), npm = opt('--npm'), out = opt('--out') || 'web-tests';
  const chosen = args.flatMap((a, i) => (args[i - 1] === '--test' ? [a] : []));
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error('run.mjs: no web build at ' + site + ' (./check builds it)');
    process.exit(1);
  }
  const names = chosen.length ? chosen : Object.keys(tests);
  for (const n of names) if (!tests[n]) throw new Error('no test ' + n + '; the tests: ' + Object.keys(tests).join(' '));
  const playwright = loadPlaywright(npm);
  const server = await startServer(repo, site);
  const browser = await launchChromium(playwright);
  let failed = 0;
  try {
    for (const name of names) {
      const figures = {};
      const t0 = Date.now();
      try {
        fs.mkdirSync(out, { recursive: true });
        await tests[name]({ browser, base: server.url, figures, out });
        console.log(`ok ${name} (${Date.now() - t0} ms)` + (Object.keys(figures).length ? ' ' + JSON.stringify(figures) : ''));
      } catch (e) {
        ++failed;
        console.log(`FAILED ${name}: ${e.stack || e}`);
      }
    }
  } finally {
    await browser.close();
    server.stop();
  }
  process.exit(failed ? 1 : 0);
}

export { tests, spot, writePng };
if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
