// What the browser tests share: a static server for a build folder (python3's, as a player
// might use), Debian's chromium driven by playwright-core (never a downloaded browser), and
// the frames of the test page.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { createRequire } from 'node:module';
import { once } from 'node:events';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The folders tools/build-web fills.
export const pageDir = process.env.QUOBEX_WEB_DIR || path.join(root, 'build/web');
export const testPageDir = process.env.QUOBEX_WEB_TEST_DIR || path.join(root, 'build/web-test');
const nodeDir = process.env.QUOBEX_WEB_NODE || path.join(root, 'build/web-node');
const require = createRequire(path.join(nodeDir, 'package.json'));
const { chromium } = require('playwright-core');

export const frameWidth = 320;
export const frameHeight = 240;
export const frameBytes = frameWidth * frameHeight * 3;

// A TCP port of the loopback that nothing listens on now (the static server's, a driver's).
export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// Serves dir on 127.0.0.1 until stop(); resolves once the server answers.
export async function serve(dir) {
  const port = await freePort();
  const child = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1'],
    { cwd: dir, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      const response = await fetch(url);
      if (response.ok) break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  return { url, stop: () => child.kill() };
}

// A headless chromium of the system's own. --no-sandbox: CI runs the tests as root.
export async function launch(options = {}) {
  return chromium.launch({
    executablePath: process.env.QUOBEX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', ...(options.args || [])],
  });
}

// Debian's firefox-esr through puppeteer-core (WebDriver BiDi): playwright cannot drive a
// stock Firefox. Its pages answer evaluate, waitForFunction and keyboard.press as above.
export async function launchFirefox() {
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.QUOBEX_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
  });
}

// Debian's chromium through puppeteer-core, in a real (headless) browser window of
// windowSize on a screen of screenSize: its pages are the browser's own tabs, so full screen
// takes the whole screen, and a tab behind another, or in a minimised window, is hidden.
// (playwright keeps every page visible and at its viewport's size, whatever its window does.)
// Its pages answer evaluate, waitForFunction, click, keyboard and mouse as playwright's do.
export async function launchWindowed({ windowSize = [800, 700], screenSize = [1400, 1100] } = {}) {
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    browser: 'chrome',
    executablePath: process.env.QUOBEX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    defaultViewport: null,
    args: ['--no-sandbox', `--window-size=${windowSize[0]},${windowSize[1]}`,
      `--screen-info={${screenSize[0]}x${screenSize[1]}}`],
  });
}

// Waits until the page's program drew its first frame.
export async function waitForFirstFrame(page, timeout = 30000) {
  await page.waitForFunction(() => window.Module && window.Module.quobexShown === true, null,
    { timeout });
}

// Waits until start-up is over and the game's first frame ran (the menu).
export async function waitForMenu(page, timeout = 60000) {
  await page.waitForFunction(() => window.quobexPage && window.quobexPage.readyAt > 0, null,
    { timeout });
}

// The test page's kept frames (B, G, R, bottom row first), each as a Buffer.
export async function keptFrames(page) {
  const frames = await page.evaluate(() => {
    const out = [];
    const count = Module._webTestFrameCount();
    for (let i = 0; i < count; ++i) {
      const at = Module._webTestFrame(i);
      out.push(Array.from(HEAPU8.subarray(at, at + 320 * 240 * 3)));
    }
    return out;
  });
  return frames.map((f) => Buffer.from(f));
}

// The canvas's own pixels (RGBA, top row first).
export async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 240).data);
  });
  return Buffer.from(data);
}

// How many pixels of shot (a screenshot of the canvas's box, decoded) differ from the canvas
// pixel they show at the given whole scale: 0 when the picture is crisp and exact.
export function screenPixelsOffTheFrame(shot, canvas, scale) {
  let wrong = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const s = 4 * (y * shot.width + x);
      const c = 4 * (Math.floor(y / scale) * 320 + Math.floor(x / scale));
      if (shot.rgba[s] !== canvas[c] || shot.rgba[s + 1] !== canvas[c + 1] ||
          shot.rgba[s + 2] !== canvas[c + 2]) ++wrong;
    }
  }
  return wrong;
}

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG (a screenshot) into RGBA, top row first.
export function decodePng(png) {
  const zlib = createRequire(import.meta.url)('node:zlib');
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unsupported PNG');
      type = body[9];
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : type === 2 ? 3 : 0;
  if (!channels) throw new Error(`unsupported PNG colour type ${type}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    for (let k = 0; k < 3; ++k) rgba[4 * p + k] = rows[channels * p + k];
    rgba[4 * p + 3] = channels === 4 ? rows[4 * p + 3] : 255;
  }
  return { width, height, rgba };
}

// Clicks the canvas at a frame position (the middle of that frame pixel).
export async function clickFrame(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 240);
}

// ---- The held test page against the native game (chromium and firefox alike: only goto
// and evaluate, which both drivers have the same) ------------------------------------------

const nativeBuild = process.env.QUOBEX_NATIVE_BUILD || path.join(root, 'build/test');
const reference = path.join(nativeBuild, 'tools/web_reference');
// The clock both start from; the game seeds its generator from it.
export const replayClock = 123457;

// Fails at once, with what to do, when the native game's replay tool was not built.
export function referenceReady() {
  if (!fs.existsSync(reference)) {
    throw new Error(`${reference} is missing: build the native test build (build/test) first`);
  }
}

async function until(page, condition, what, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(condition))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Lets the held page run n steps (start-up steps or frames) and waits until it did.
export async function run(page, n) {
  await page.evaluate(`Module._webTestRun(${n})`);
  await until(page, () => Module._webTestRun(0) === 0, `${n} steps`);
}

// Opens the test page held on the test clock and runs its start-up step by step, until
// its first frame ran.
export async function openHeld(page, url) {
  await page.goto(`${url}?clock=${replayClock}&hold`);
  await until(page, () => typeof Module !== 'undefined' && Module.calledRun === true, 'the program');
  for (let i = 0; i < 50; ++i) {
    await run(page, 1);
    if (await page.evaluate(() => window.quobexPage.readyAt > 0)) return page;
  }
  throw new Error('start-up never ended');
}

export async function framesRun(page) {
  return page.evaluate(() => Module._webTestFramesRun());
}

// The page's kept frames, its last frame and the messages its window procedure took.
export async function pageState(page) {
  // Frames travel as base64: far quicker through either driver than arrays of numbers.
  const state = await page.evaluate(() => {
    const encode = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      return btoa(text);
    };
    const frames = [];
    for (let i = 0; i < Module._webTestFrameCount(); ++i) {
      const at = Module._webTestFrame(i);
      frames.push(encode(HEAPU8.subarray(at, at + 320 * 240 * 3)));
    }
    const last = Module._webTestLastFrame();
    const count = Module._webTestMessageCount();
    const at = Module._webTestMessages() / 4;
    return {
      frames,
      last: encode(HEAPU8.subarray(last, last + 320 * 240 * 3)),
      messages: Array.from(HEAPU32.subarray(at, at + 4 * count)),
    };
  });
  return {
    frames: state.frames.map((f) => Buffer.from(f, 'base64')),
    last: Buffer.from(state.last, 'base64'),
    messages: state.messages,
  };
}

// Runs the game natively for frameCount frames with the same messages before the same
// frames: its kept frames, its last frame and what it said ("game over").
export function runNative(frameCount, messages) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-replay-'));
  try {
    const script = path.join(scratch, 'script.txt');
    const out = path.join(scratch, 'frames.bin');
    const lines = [];
    for (let i = 0; i < messages.length; i += 4) lines.push(messages.slice(i, i + 4).join(' '));
    fs.writeFileSync(script, lines.join('\n') + '\n');
    const said = execFileSync(reference, [String(replayClock), String(frameCount), script, out],
      { encoding: 'utf8' });
    const bytes = fs.readFileSync(out);
    const kept = bytes.length / frameBytes - 1;
    const frames = [];
    for (let i = 0; i < kept; ++i) frames.push(bytes.subarray(i * frameBytes, (i + 1) * frameBytes));
    return { frames, last: bytes.subarray(kept * frameBytes), said };
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// The first byte where two frames differ, -1 when they are the same.
export function firstDifference(a, b) {
  if (a.length !== b.length) return Math.min(a.length, b.length);
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return i;
  return -1;
}

// The browser and static servers a test file shares: launched by `launchBrowser` (launch or
// launchFirefox) and one server per entry of `dirs` (name -> directory) before the file's
// tests, closed after them. Returns an object whose `browser` and named servers are set
// once the tests start.
export function useBrowser(launchBrowser, dirs) {
  const web = { browser: null };
  before(async () => {
    web.browser = await launchBrowser();
    for (const [name, dir] of Object.entries(dirs)) web[name] = await serve(dir);
  });
  after(async () => {
    await web.browser?.close();
    for (const name of Object.keys(dirs)) web[name]?.stop();
  });
  return web;
}
