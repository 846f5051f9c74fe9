// The browser build's figures, measured in one run of Debian's headless chromium (run by
// hand after tools/build-web: `node bench/web_page.mjs [seconds] [rounds]`):
//  - the bytes a player downloads: index.html, quobex2.js and quobex2.wasm, gzipped;
//  - the first menu frame after navigation, with an empty cache and again with a warm one;
//  - the CPU the browser spends on the page idle in its menu and in a game at level 1 left
//    alone (its first piece takes 20 s to fall, and the game lasts minutes), against a bare
//    page that puts a 320x240 image on a canvas 40 times a second (the cost of merely
//    showing the water), each over `seconds`, in `rounds` rounds that take the two pages in
//    turn (the machine's other load shifts between them, not onto one);
//  - the pictures the page puts on its canvas each second in the menu and in play with the
//    browser's CPU slowed 4 times (a phone's speed, as DevTools emulates it).
// CPU is the user and system time of every process of the browser, from /proc.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, pageDir, waitForMenu } from '../tests/web/lib.mjs';

const seconds = Number(process.argv[2] || 10);
const rounds = Number(process.argv[3] || 4);
const ticksPerSecond = 100;  // USER_HZ on Linux

// Every process below this one's (the browser and its helpers; not the static server).
function browserTicks() {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      parents.set(Number(entry), Number(fields[1]));
      if (!name.startsWith('python')) ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // The process ended meanwhile.
    }
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    let p = parents.get(pid);
    while (p && p !== process.pid && p !== 1) p = parents.get(p);
    if (p === process.pid) total += t;
  }
  return total;
}

async function cpuShare(page) {
  await page.waitForTimeout(2000);  // settle
  const start = browserTicks();
  const t0 = performance.now();
  await page.waitForTimeout(seconds * 1000);
  const used = (browserTicks() - start) / ticksPerSecond;
  return used / ((performance.now() - t0) / 1000);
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

// The game's page in its menu, then in play, each measured after it settled.
async function gameShares(context, url) {
  const page = await context.newPage();
  try {
    await page.goto(url);
    await waitForMenu(page);
    const menu = await cpuShare(page);
    await startGame(page);
    const play = await cpuShare(page);
    return { menu, play };
  } finally {
    await page.close();
  }
}

async function bareShare(context, url) {
  const page = await context.newPage();
  try {
    await page.goto(url);
    return await cpuShare(page);
  } finally {
    await page.close();
  }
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
      await page.waitForTimeout(2000);  // settle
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

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-bench-'));
fs.writeFileSync(path.join(scratch, 'bare.html'), bare);
const server = await serve(pageDir);
const bareServer = await serve(scratch);
const browser = await launch();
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
  await page.close();

  const shares = [];
  for (let round = 0; round < rounds; ++round) {
    // Every other round measures the bare page first.
    const bareFirst = round % 2 === 1;
    const measured = {};
    if (bareFirst) measured.bare = await bareShare(context, bareServer.url + 'bare.html');
    Object.assign(measured, await gameShares(context, server.url));
    if (!bareFirst) measured.bare = await bareShare(context, bareServer.url + 'bare.html');
    shares.push(measured);
    console.log(`CPU, round ${round + 1}: menu ${percent(measured.menu)}, play ${percent(measured.play)}, ` +
      `bare 40-fps canvas ${percent(measured.bare)} of a core; ratios menu ` +
      `${(measured.menu / measured.bare).toFixed(2)}, play ${(measured.play / measured.bare).toFixed(2)}`);
  }
  const ratios = (key) => shares.map((m) => m[key] / m.bare).sort((a, b) => a - b);
  const spread = (list) => `${median(list).toFixed(2)} (${list[0].toFixed(2)}-${list[list.length - 1].toFixed(2)})`;
  console.log(`CPU against the bare page, median (range) of ${rounds}: menu ${spread(ratios('menu'))}, ` +
    `play ${spread(ratios('play'))}`);

  const slow = await picturesPerSecond(context, server.url, 4);
  console.log(`pictures a second with the CPU slowed 4 times: menu ${slow.menu.toFixed(1)}, ` +
    `play ${slow.play.toFixed(1)}`);
} finally {
  await browser.close();
  server.stop();
  bareServer.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
