// The same pixels as the native game: the test page, on a clock that moves only by the
// frames' waits and held to the steps the test allows, is compared with the headless
// platform running the same game natively (tools/web_reference) from the same clock, with
// the messages the page's window procedure took handed in before the same frames.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, testPageDir, openHeld, run, pageState, framesRun, runNative, firstDifference,
  referenceReady, useBrowser,
} from './lib.mjs';

before(() => referenceReady());
const web = useBrowser(launch, { server: testPageDir });

test('the first frames equal the native game\'s for the same seed and clock', async () => {
  const context = await web.browser.newContext();
  const page = await openHeld(await context.newPage(), web.server.url);
  await run(page, 30);
  const shown = await pageState(page);
  const frameCount = await framesRun(page);
  const native = runNative(frameCount, shown.messages);
  assert.ok(shown.frames.length >= 10, `only ${shown.frames.length} frames were shown`);
  assert.equal(shown.frames.length, native.frames.length);
  shown.frames.forEach((frame, i) => {
    assert.equal(firstDifference(frame, native.frames[i]), -1, `frame ${i} differs`);
  });
  await context.close();
});

test('a game played by keys to Game Over shows what the native game shows', async () => {
  const context = await web.browser.newContext();
  const page = await openHeld(await context.newPage(), web.server.url);
  // Return starts a game from the menu; each Down sends the falling piece down fast, and
  // pieces dropped where they come pile up in the middle until the well is full.
  await page.keyboard.press('Enter');
  await run(page, 5);
  for (let piece = 0; piece < 40; ++piece) {
    await page.keyboard.press('ArrowDown');
    await run(page, 60);
  }
  const shown = await pageState(page);
  const frameCount = await framesRun(page);
  // The keys reached the game as the desktop's messages: Return typed its character too.
  const ids = [];
  for (let i = 0; i < shown.messages.length; i += 4) ids.push(shown.messages.slice(i + 1, i + 3));
  assert.deepEqual(ids.slice(0, 3), [[1, 0x0D], [3, 13], [2, 0x0D]]);
  assert.deepEqual(ids.slice(3, 5), [[1, 0x28], [2, 0x28]]);
  const native = runNative(frameCount, shown.messages);
  assert.match(native.said, /game over/);
  assert.equal(firstDifference(shown.last, native.last), -1, 'the last frames differ');
  await context.close();
});
