// What the browser tests share: the local server, Debian's chromium driven by
// playwright-core, and a page of the game read through its test surface (the
// console's trace, state dumps and shots; window.laptap). Every wait is on the
// game's own signals (a frame reached, a trace event), never on a time.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

// What a wait allows before it says what it waited for: far beyond any real
// wait, for a machine under load.
export const patience = 120_000;

export function loadPlaywright(npmDir) {
  const require = createRequire(path.join(path.resolve(npmDir), 'package.json'));
  return require('playwright-core');
}

// tools/web/serve.py on a free port of 127.0.0.1; resolves to its address.
export function startServer(repo, site) {
  const server = spawn('python3', [path.join(repo, 'tools/web/serve.py'), site, '--port', '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the server ended (status ' + code + ')')));
  });
}

export async function launchChromium(playwright) {
  return playwright.chromium.launch({
    executablePath: process.env.LAPTAP_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=user-gesture-required'],
  });
}

export const phone = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };
export const desktop = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 };

// Layout spots (1136 x 640, y up; the garage view's y below 0) as CSS pixels
// of a page of `width` x `height`, through the letterboxed view.
export function spot(width, height, x, y) {
  let vw = width, vh = Math.round(width * 640 / 1136);
  if (vh > height) {
    vh = height;
    vw = Math.min(width, Math.round(height * 1136 / 640));
  }
  const vx = Math.floor((width - vw) / 2), vy = Math.floor((height - vh) / 2);
  if (y < 0) y += 640;
  return [Math.round(vx + x * vw / 1136), Math.round(vy + (640 - y) * vh / 640)];
}

// A script of taps at layout spots, for a page of the given size.
export class Script {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.lines = [];
  }
  tap(frame, x, y) {
    const [px, py] = spot(this.width, this.height, x, y);
    return this.line(frame, `down ${px} ${py}`).line(frame + 1, `up ${px} ${py}`);
  }
  line(frame, command) {
    this.lines.push([frame, this.lines.length, `${frame} ${command}`]);
    return this;
  }
  text() {
    return this.lines.sort((a, b) => a[0] - b[0] || a[1] - b[1]).map((l) => l[2]).join('\n') + '\n';
  }
}

let scriptSerial = 0;

// One page of the game in a browser context of its own (its own storage).
export class Game {
  constructor(context, page, base) {
    this.context = context;
    this.page = page;
    this.base = base;
    this.console = [];  // {type, text}
    this.trace = [];
    this.waiters = [];
    page.on('console', (m) => this.heard(m.type(), m.text()));
    page.on('pageerror', (e) => this.heard('error', 'page error: ' + e.message));
  }

  static async open(browser, base, options = phone) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    return new Game(context, page, base);
  }

  heard(type, text) {
    this.console.push({ type, text });
    if (text.startsWith('trace ')) this.trace.push(JSON.parse(text.slice(6)));
    for (const w of [...this.waiters]) w();
  }

  errors() {
    return this.console.filter((m) => m.type === 'error');
  }
  warnings() {
    return this.console.filter((m) => m.type === 'warning');
  }

  // Loads the page with `query` (an object of the address's options); a
  // script text is served at a path of the site for this load only.
  async load(query = {}, script = null) {
    const params = new URLSearchParams();
    for (const [k, v] of Object.entries(query)) {
      for (const one of [].concat(v)) params.append(k, String(one));
    }
    if (script !== null) {
      const name = `/test-scripts/${++scriptSerial}.txt`;
      await this.page.route(this.base + name.slice(1), (r) => r.fulfill({ body: script, contentType: 'text/plain' }));
      params.set('script', name);
    }
    this.console = [];
    this.trace = [];
    await this.page.goto(this.base + '?' + params.toString());
  }

  // Resolves once `test()` holds after some console line; fails with `what`.
  until(test, what, timeout = patience) {
    return new Promise((resolve, reject) => {
      const check = () => {
        let value;
        try {
          value = test();
        } catch (e) {
          value = undefined;
        }
        if (value) {
          done();
          resolve(value);
        }
      };
      const timer = setTimeout(() => {
        done();
        reject(new Error('waited in vain for ' + what));
      }, timeout);
      const done = () => {
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== check);
      };
      this.waiters.push(check);
      check();
    });
  }

  event(test, what) {
    return this.until(() => this.trace.find(test), what);
  }
  // The console line of a state dump the script asked for.
  async stateFile(file) {
    const line = await this.until(() => this.console.find((m) => m.text.startsWith('state ' + file + ' ')),
                                  'the state dump ' + file);
    return JSON.parse(line.text.slice(('state ' + file + ' ').length));
  }
  // Waits in the page until the run has reached `frame` (or has ended).
  async frame(frame) {
    await this.page.waitForFunction((f) => window.laptap && (window.laptap.frame() >= f || window.laptap.ended), frame,
                                    { timeout: patience, polling: 'raf' });
  }
  state() {
    return this.page.evaluate(() => window.laptap.state());
  }
  async ended() {
    await this.page.waitForFunction(() => window.laptap && window.laptap.ended, null, { timeout: patience });
    return this.page.evaluate(() => window.laptap.exitStatus);
  }
  // The bytes of a file of the game's file system (a shot), as a Buffer.
  async file(name) {
    const data = await this.page.evaluate((n) => Array.from(window.laptap.readFile(n)), name);
    return Buffer.from(data);
  }
  async close() {
    await this.context.close();
  }
}

// The storage's records, put straight into the page's IndexedDB (the page
// must be of the site, with the game stopped or not yet started).
export async function putRecords(page, records) {
  await page.evaluate((recs) => new Promise((resolve, reject) => {
    const open = indexedDB.open('laptap', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('files', 'readwrite');
      const store = tx.objectStore('files');
      for (const [name, value] of recs) {
        store.put(typeof value === 'string' ? new TextEncoder().encode(value) : value, name);
      }
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  }), records);
}

export async function readRecords(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('laptap', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('files', 'readonly');
      const keys = tx.objectStore('files').getAllKeys(), values = tx.objectStore('files').getAll();
      tx.oncomplete = () => {
        const out = {};
        keys.result.forEach((k, i) => {
          const v = values.result[i];
          out[k] = v instanceof Uint8Array ? new TextDecoder().decode(v) : v;
        });
        db.close();
        resolve(out);
      };
    };
  }));
}

// The game's store file with `keys` (the format engine/store.h describes).
export function storeText(keys) {
  let text = 'laptap-store 1\n';
  for (const k of Object.keys(keys).sort()) text += k + ' ' + keys[k] + '\n';
  return text + 'crc32 ' + crc32(text).toString(16).padStart(8, '0') + '\n';
}

function crc32(text) {
  let c = 0xffffffff;
  for (const b of new TextEncoder().encode(text)) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

export function writePng(dir, name, bytes) {
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// A PNG as the browser's screenshots make them (8-bit RGB or RGBA, not
// interlaced): {width, height, at(x, y) -> [r, g, b]}.
export function readPng(bytes) {
  const zlib = createRequire(import.meta.url)('node:zlib');
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || body[12] !== 0 || (type !== 2 && type !== 6)) throw new Error('an unusual PNG');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const v = raw[y * (stride + 1) + 1 + x];
      const left = x >= bpp ? pixels[y * stride + x - bpp] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= bpp && y > 0 ? pixels[(y - 1) * stride + x - bpp] : 0;
      let p = 0;
      if (filter === 1) p = left;
      else if (filter === 2) p = up;
      else if (filter === 3) p = (left + up) >> 1;
      else if (filter === 4) {
        const e = left + up - upLeft, da = Math.abs(e - left), db = Math.abs(e - up), dc = Math.abs(e - upLeft);
        p = da <= db && da <= dc ? left : db <= dc ? up : upLeft;
      }
      pixels[y * stride + x] = (v + p) & 255;
    }
  }
  return { width, height, at: (x, y) => [...pixels.subarray((y * width + x) * bpp, (y * width + x) * bpp + 3)] };
}

// How many distinct colours a rectangle shows (sampled every 4 pixels).
export function colours(png, x0, y0, x1, y1) {
  const seen = new Set();
  for (let y = y0; y < y1; y += 4) for (let x = x0; x < x1; x += 4) seen.add(png.at(x, y).join(','));
  return seen.size;
}
