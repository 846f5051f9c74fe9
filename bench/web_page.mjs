// The browser build's figures, measured in one run of Debian's headless chromium (run by
// hand after tools/build-web: `node bench/web_page.mjs [seconds]`):
//  - the bytes a player downloads: index.html, quobex2.js and quobex2.wasm, gzipped;
//  - the first menu frame after navigation, with an empty cache and again with a warm one;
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
