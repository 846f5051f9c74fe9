// The browser build's figures, measured in one run of Debian's headless chromium (run by
// hand after tools/build-web: `node bench/web_page.mjs [seconds]`):
//  - the bytes a player downloads: index.html, quobex2.js and quobex2.wasm, gzipped;
//  - the first menu frame after navigation, with an empty cache and again with a warm one;
//  - the page as an installed app: every file it keeps (manifest, icons and service worker
//    too), gzipped, and the first menu frame from the service worker's copy, online and
//    offline, against the first visit's;
//  - the CPU the browser spends on the page idle in its menu, against a bare page that puts
//    a 320x240 image on a canvas 40 times a second (the cost of merely showing the water).
// CPU is the user and system time of every process of the browser, from /proc.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, pageDir, waitForMenu } from '../tests/web/lib.mjs';

const seconds = Number(process.argv[2] || 10);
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
  await serviceWorkerStarts(browser, server.url);
  const game = await cpuShare(page);
  await page.close();

  const barePage = await context.newPage();
  await barePage.goto(bareServer.url + 'bare.html');
  const canvasOnly = await cpuShare(barePage);
  console.log(`CPU, idle menu: ${(100 * game).toFixed(1)} % of a core; bare 40-fps canvas: ${(100 * canvasOnly).toFixed(1)} %; ratio ${(game / canvasOnly).toFixed(2)}`);
} finally {
  await browser.close();
  server.stop();
  bareServer.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
