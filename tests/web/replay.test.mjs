// The same pixels as the native game: the test page, on a clock that moves only by the
// frames' waits and held to the steps the test allows, is compared with the headless
// platform running the same game natively (tools/web_reference) from the same clock, with
// the messages the page's window procedure took handed in before the same frames.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, testPageDir, root, frameBytes } from './lib.mjs';

const nativeBuild = process.env.QUOBEX_NATIVE_BUILD || path.join(root, 'build/test');
const reference = path.join(nativeBuild, 'tools/web_reference');

let browser, server, scratch;
before(async () => {
  assert.ok(fs.existsSync(reference),
    `${reference} is missing: build the native test build's tools (build/test) first`);
  browser = await launch();
  server = await serve(testPageDir);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-replay-'));
});
after(async () => {
  await browser?.close();
  server?.stop();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const clock = 123457;

// Opens the held test page and runs its start-up (one step per call until the first frame).
async function openHeld(context) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 800, height: 640 });
  await page.goto(`${server.url}?clock=${clock}&hold`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun === true);
  for (let i = 0; i < 50; ++i) {
    await run(page, 1);
    if (await page.evaluate(() => window.quobexPage.readyAt > 0)) return page;
  }
  throw new Error('start-up never ended');
}

// Lets the held page run n steps and waits until it did.
async function run(page, n) {
  await page.evaluate((steps) => Module._webTestRun(steps), n);
  await page.waitForFunction(() => Module._webTestRun(0) === 0);
}

async function pageState(page) {
  return page.evaluate(() => {
    const frames = [];
    for (let i = 0; i < Module._webTestFrameCount(); ++i) {
      const at = Module._webTestFrame(i);
      frames.push(Array.from(HEAPU8.subarray(at, at + 320 * 240 * 3)));
    }
    const last = Module._webTestLastFrame();
    const count = Module._webTestMessageCount();
    const at = Module._webTestMessages() / 4;
    return {
      frames,
      last: Array.from(HEAPU8.subarray(last, last + 320 * 240 * 3)),
      messages: Array.from(HEAPU32.subarray(at, at + 4 * count)),
    };
  });
}

// Runs the game natively for the same frames with the same messages; its kept frames, its
// last frame and whether its game is over.
function runNative(frameCount, messages) {
  const script = path.join(scratch, 'script.txt');
  const out = path.join(scratch, 'frames.bin');
  const lines = [];
  for (let i = 0; i < messages.length; i += 4) lines.push(messages.slice(i, i + 4).join(' '));
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const said = execFileSync(reference, [String(clock), String(frameCount), script, out],
    { encoding: 'utf8' });
  const bytes = fs.readFileSync(out);
  const kept = bytes.length / frameBytes - 1;
  const frames = [];
  for (let i = 0; i < kept; ++i) frames.push(bytes.subarray(i * frameBytes, (i + 1) * frameBytes));
  return { frames, last: bytes.subarray(kept * frameBytes), said };
}

function firstDifference(a, b) {
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return i;
  return -1;
}

test('the first frames equal the native game\'s for the same seed and clock', async () => {
  const context = await browser.newContext();
  const page = await openHeld(context);
  await run(page, 30);
  const web = await pageState(page);
  const frameCount = await page.evaluate(() => Module._webTestFramesRun());
  const native = runNative(frameCount, web.messages);
  assert.ok(web.frames.length >= 10, `only ${web.frames.length} frames were shown`);
  assert.equal(web.frames.length, native.frames.length);
  web.frames.forEach((frame, i) => {
    assert.equal(firstDifference(frame, native.frames[i]), -1, `frame ${i} differs`);
  });
  await context.close();
});

test('a game played by keys to Game Over shows what the native game shows', async () => {
  const context = await browser.newContext();
  const page = await openHeld(context);
  // Return starts a game from the menu; each Down sends the falling piece down fast, and
  // pieces dropped where they come pile up in the middle until the well is full.
  await page.keyboard.press('Enter');
  await run(page, 5);
  for (let piece = 0; piece < 40; ++piece) {
    await page.keyboard.press('ArrowDown');
    await run(page, 60);
  }
  const web = await pageState(page);
  const frameCount = await page.evaluate(() => Module._webTestFramesRun());
  // The keys reached the game as the desktop's messages: Return typed its character too.
  const ids = [];
  for (let i = 0; i < web.messages.length; i += 4) ids.push(web.messages.slice(i + 1, i + 3));
  assert.deepEqual(ids.slice(0, 3), [[1, 0x0D], [3, 13], [2, 0x0D]]);
  assert.deepEqual(ids.slice(3, 5), [[1, 0x28], [2, 0x28]]);
  const native = runNative(frameCount, web.messages);
  assert.match(native.said, /game over/);
  assert.equal(firstDifference(web.last, native.last), -1, 'the last frames differ');
  await context.close();
});
