// Frame times of every screen in headless chromium beside the native headless
// build, in the same run, each with its floor (a blank screen drawn in full):
//   node tests/web/frames.mjs --site build-web/site --npm build-web/npm --native build/laptap [--frames N]
// Prints a Markdown table of the draw and frame medians and p99s (ms) from
// each run's --stats. Not a test: the figures depend on the machine's load.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Game, desktop, launchChromium, loadPlaywright, startServer } from './game.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const site = opt('--site'), npm = opt('--npm'), native = opt('--native'), frames = Number(opt('--frames', 600));
const screens = ['blank', 'splash', 'garage', 'tracks', 'race1', 'race2', 'race3', 'race4', 'race5'];

// "stats: draw median 0.66 ms, p99 100.6 ms" and the like, as numbers.
function figures(lines) {
  const out = {};
  for (const line of lines) {
    let m = /^stats: (draw|frame \(steps and draw\)) median ([\d.]+) ms, p99 ([\d.]+) ms/.exec(line);
    if (m) out[m[1] === 'draw' ? 'draw' : 'frame'] = [Number(m[2]), Number(m[3])];
    m = /^stats: launch to first frame ([\d.]+) ms/.exec(line);
    if (m) out.launch = Number(m[1]);
  }
  return out;
}

function nativeRun(screen) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'laptap-frames-'));
  const extra = screen === 'blank' ? ['--full-redraw'] : [];
  const text = execFileSync(native, ['--headless', '--size', '1280x720', '--start', screen, '--frames', String(frames),
                                     '--stats', '--data-dir', dir, ...extra], { encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  return figures(text.split('\n'));
}

async function browserRun(browser, base, screen) {
  const game = await Game.open(browser, base, desktop);
  const query = { start: screen, frames, stats: 1 };
  if (screen === 'blank') query['full-redraw'] = 1;
  await game.load(query);
  await game.ended();
  const result = figures(game.console.map((m) => m.text));
  await game.close();
  return result;
}

const playwright = loadPlaywright(npm);
const server = await startServer(repo, site);
const browser = await launchChromium(playwright);
const cell = (f, k) => (f[k] ? `${f[k][0].toFixed(2)} / ${f[k][1].toFixed(1)}` : '-');
console.log(`| screen (${frames} frames, 1280x720) | browser draw med / p99 | native draw med / p99 | ` +
            'browser frame med / p99 | native frame med / p99 |');
console.log('| --- | --- | --- | --- | --- |');
try {
  for (const screen of screens) {
    const web = await browserRun(browser, server.url, screen);
    const nat = nativeRun(screen);
    console.log(`| ${screen}${screen === 'blank' ? ' (floor, in full)' : ''} | ${cell(web, 'draw')} | ` +
                `${cell(nat, 'draw')} | ${cell(web, 'frame')} | ${cell(nat, 'frame')} |`);
  }
} finally {
  await browser.close();
  server.stop();
}
