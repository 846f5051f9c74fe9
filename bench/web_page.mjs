// The browser build's figures, measured in one run of Debian's headless chromium (run by
// hand after tools/build-web: `node bench/web_page.mjs [seconds] [rounds]`):
//  - the bytes a player downloads: index.html, quobex2.js and quobex2.wasm, gzipped;
//  - the first menu frame after navigation, with an empty cache and again with a warm one;
//  - the page as an installed app: every file it keeps (manifest, icons and service worker
//    too), gzipped, and the first menu frame from the service worker's copy, online and
//    offline, against the first visit's;
//  - the CPU the browser spends on the page idle in its menu and in a game at level 1 left
//    alone (its first piece takes 20 s to fall, and the game lasts minutes), against a bare
//    page that puts a 320x240 image on a canvas 40 times a second (the cost of merely
//    showing the water), each over `seconds`, in `rounds` rounds. The two pages run at the
//    same time, each in a browser of its own, and are measured over the same seconds: on a
//    machine with other work the load changes from one second to the next, and pages
//    measured one after the other differed by half of what they cost;
//  - the pictures the page puts on its canvas each second in the menu and in play with the
//    browser's CPU slowed 4 times (a phone's speed, as DevTools emulates it).
// CPU is the user and system time of every process of the browser, from /proc.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, pageDir, waitForMenu } from '../tests/browser/lib.mjs';

const seconds = Number(process.argv[2] || 10);
const rounds = Number(process.argv[3] || 4);
const ticksPerSecond = 100;  // USER_HZ on Linux

// The CPU time (ticks) of the process trees under each of roots, from /proc.
function treeTicks(roots) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // The process ended meanwhile.
    }
  }
  const totals = new Map(roots.map((root) => [root, 0]));
  for (const [pid, t] of ticks) {
    let p = pid;
    while (p && !totals.has(p) && p !== 1) p = parents.get(p);
    if (totals.has(p)) totals.set(p, totals.get(p) + t);
  }
  return totals;
}

function childProcesses() {
  const children = new Set();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid) children.add(Number(entry));
    } catch {
      // The process ended meanwhile.
    }
  }
  return children;
}

// A browser of its own, with the process its tree of processes grows from.
async function launchMeasured() {
  const before = childProcesses();
  const browser = await launch();
  const root = [...childProcesses()].find((pid) => !before.has(pid));
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  return { browser, root, context };
}

// The share of a core each browser used over the same `seconds`, after `settleMs`.
async function cpuShares(browsers, settleMs) {
  await new Promise((r) => setTimeout(r, settleMs));
  const roots = browsers.map((b) => b.root);
  const start = treeTicks(roots);
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const end = treeTicks(roots);
  const elapsed = (performance.now() - t0) / 1000;
  return roots.map((root) => (end.get(root) - start.get(root)) / ticksPerSecond / elapsed);
}

function percent(share) {
  return `${(100 * share).toFixed(1)} %`;
}

function median(sorted) {
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Starts a game at level 1 from the menu, which opens on "New Game" at level 5: down to
// "Level", left until 1 (it stops there), up and Return.
async function startGame(page) {
  await page.locator('#screen').focus();
  for (const key of ['ArrowDown', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft',
    'ArrowUp', 'Enter']) {
    await page.keyboard.press(key);
  }
}

// One round: the game's page in its menu, then in play, and the bare page in its own browser
// over the same seconds, each after a few seconds to settle: the browser is still compiling
// the program's busiest functions for a few seconds after the first frame, and the key
// presses that start the game wake the sound for a few seconds.
async function cpuRound(game, bare, gameUrl, bareUrl) {
  const gamePage = await game.context.newPage();
  const barePage = await bare.context.newPage();
  try {
    await Promise.all([gamePage.goto(gameUrl).then(() => waitForMenu(gamePage)), barePage.goto(bareUrl)]);
    const [menu, bareMenu] = await cpuShares([game, bare], 6000);
    await startGame(gamePage);
    const [play, barePlay] = await cpuShares([game, bare], 5000);
    return { menu, bareMenu, play, barePlay };
  } finally {
    await gamePage.close();
    await barePage.close();
  }
}

// The rounds of cpuRound, each printed; the game's browser is `measured` (launchMeasured's),
// the bare page's one of its own. Answers the median ratio (and range) in the menu and in play.
async function measureCpu(measured, gameUrl, bareUrl) {
  const game = { root: measured.root, context: await measured.browser.newContext({ viewport: { width: 800, height: 600 } }) };
  const bare = await launchMeasured();
  const menu = [];
  const play = [];
  try {
    for (let round = 0; round < rounds; ++round) {
      const m = await cpuRound(game, bare, gameUrl, bareUrl);
      menu.push(m.menu / m.bareMenu);
      play.push(m.play / m.barePlay);
      console.log(`CPU, round ${round + 1}: menu ${percent(m.menu)} against ${percent(m.bareMenu)}, ` +
        `play ${percent(m.play)} against ${percent(m.barePlay)} of a core: ratios ` +
        `${menu[round].toFixed(2)}, ${play[round].toFixed(2)}`);
    }
  } finally {
    await game.context.close();
    await bare.browser.close();
  }
  const spread = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    return `${median(sorted).toFixed(2)} (${sorted[0].toFixed(2)}-${sorted[sorted.length - 1].toFixed(2)})`;
  };
  return { menu: spread(menu), play: spread(play) };
}

// The pictures the page puts on its canvas a second (its putImageData calls), in the menu
// and in play, with the renderer's CPU slowed `rate` times (DevTools' emulation).
async function picturesPerSecond(context, url, rate) {
  const page = await context.newPage();
  try {
    await page.addInitScript(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.quobexPuts = 0;
      CanvasRenderingContext2D.prototype.putImageData = function(...args) {
        ++window.quobexPuts;
        return put.apply(this, args);
      };
    });
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(url);
    await waitForMenu(page, 180000);
    const count = async () => {
      await page.waitForTimeout(5000);  // settle, as cpuRound does
      const start = await page.evaluate(() => [window.quobexPuts, performance.now()]);
      await page.waitForTimeout(seconds * 1000);
      const end = await page.evaluate(() => [window.quobexPuts, performance.now()]);
      return (end[0] - start[0]) / ((end[1] - start[1]) / 1000);
    };
    const menu = await count();
    await startGame(page);
    const play = await count();
    return { menu, play };
  } finally {
    await page.close();
  }
}

const bare = `<!doctype html><html><body style="margin:0;background:#1b1b1b">
<canvas id="c" width="320" height="240" style="width:640px;height:480px;image-rendering:pixelated"></canvas>
<script>
const context = document.getElementById('c').getContext('2d', {alpha: false});
const image = context.createImageData(320, 240);
let n = 0;
setInterval(() => {
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i + n) & 255; d[i + 1] = n & 255; d[i + 2] = 128; d[i + 3] = 255; }
  context.putImageData(image, 0, 0);
  ++n;
}, 25);
</script></body></html>`;

const files = ['index.html', 'quobex2.js', 'quobex2.wasm'];
let gzipped = 0;
for (const file of files) {
  gzipped += zlib.gzipSync(fs.readFileSync(path.join(pageDir, file)), { level: 9 }).length;
}
console.log(`transfer (gzip -9): ${(gzipped / 1024).toFixed(1)} KiB for ${files.join(' + ')}`);

// ---- The page as an app: its whole download, and starts from the service worker's copy ----
const appFiles = ['index.html', 'quobex2.js', 'quobex2.wasm', 'manifest.webmanifest',
  'service-worker.js', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
  'apple-touch-icon.png'];
let appGzipped = 0;
for (const file of appFiles) {
  appGzipped += zlib.gzipSync(fs.readFileSync(path.join(pageDir, file)), { level: 9 }).length;
}
console.log(`transfer as an app (gzip -9): ${(appGzipped / 1024).toFixed(1)} KiB = ${appGzipped} bytes for ${appFiles.length} files`);

// The first menu frame of a first visit (empty cache, no worker), then of starts from the
// worker's copy once it is active, online and with the browser offline; a new context each
// round, so that nothing of one round's caches helps the next.
async function serviceWorkerStarts(browser, url, rounds = 3) {
  const menuAt = async (page) => {
    await waitForMenu(page);
    return page.evaluate(() => window.quobexPage.readyAt);
  };
  const figures = { cold: [], kept: [], offline: [] };
  for (let i = 0; i < rounds; ++i) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    await page.goto(url);
    figures.cold.push(await menuAt(page));
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () =>
      (await navigator.serviceWorker.getRegistration()).active.state === 'activated');
    await page.reload();
    figures.kept.push(await menuAt(page));
    await context.setOffline(true);
    await page.reload();
    figures.offline.push(await menuAt(page));
    await context.close();
  }
  const list = (values) => values.map((t) => t.toFixed(0)).join(' / ');
  console.log(`first menu frame: first visit ${list(figures.cold)} ms; from the service worker's copy ${list(figures.kept)} ms; offline ${list(figures.offline)} ms`);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-bench-'));
fs.writeFileSync(path.join(scratch, 'bare.html'), bare);
const server = await serve(pageDir);
const bareServer = await serve(scratch);
const measured = await launchMeasured();
const browser = measured.browser;
try {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForMenu(page);
  const cold = await page.evaluate(() => window.quobexPage.readyAt);
  const warm = [];
  for (let i = 0; i < 3; ++i) {
    await page.reload();
    await waitForMenu(page);
    warm.push(await page.evaluate(() => window.quobexPage.readyAt));
  }
  console.log(`first menu frame after navigation: cold ${cold.toFixed(0)} ms, warm ${warm.map((t) => t.toFixed(0)).join(' / ')} ms`);
  await serviceWorkerStarts(browser, server.url);
  await page.close();

  const cpu = await measureCpu(measured, server.url, bareServer.url + 'bare.html');
  console.log(`CPU against the bare page, median (range) of ${rounds} rounds: menu ${cpu.menu}, play ${cpu.play}`);

  const slow = await picturesPerSecond(context, server.url, 4);
  console.log(`pictures a second with the CPU slowed 4 times: menu ${slow.menu.toFixed(1)}, ` +
    `play ${slow.play.toFixed(1)}`);
} finally {
  await browser.close();
  server.stop();
  bareServer.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
