// Pads in the page (platform/web/pads.cpp): the Gamepad API's standard layout gives the game
// the key messages the desktop's pads give. No pad is plugged into the machines the tests
// run on, so the test stands in for the browser's list of pads (navigator.getGamepads, the
// one thing the page reads them through); the game's code runs as it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, testPageDir, waitForMenu, useBrowser } from './lib.mjs';

const web = useBrowser(launch, { testing: testPageDir });

const keyDown = 1, keyUp = 2, char = 3;
const vkReturn = 0x0D, vkEscape = 0x1B, vkLeft = 0x25, vkUp = 0x26, vkDown = 0x28, vkP = 0x50;
// The standard layout's places: A, B, X, Back, Start, D-pad up and down.
const A = 0, B = 1, X = 2, Back = 8, Start = 9, Up = 12, Down = 13;

// Each step plugs, presses or pulls out pads (index -> state, null: pulled out) and names
// the key messages the game must get from it, in order.
const steps = [
  ['A pressed', { 0: { buttons: [A] } }, [[keyDown, vkReturn], [char, vkReturn]]],
  ['A let go', { 0: {} }, [[keyUp, vkReturn]]],
  ['the stick pushed left', { 0: { axes: [-1, 0] } }, [[keyDown, vkLeft]]],
  // Let go only well inside the dead zone: a quarter of the way is still held.
  ['the stick back a little', { 0: { axes: [-0.3, 0] } }, []],
  ['the stick back to the middle', { 0: { axes: [0.1, 0] } }, [[keyUp, vkLeft]]],
  ['the stick pushed down', { 0: { axes: [0, 0.9] } }, [[keyDown, vkDown]]],
  ['the D-pad down too', { 0: { axes: [0, 0.9], buttons: [Down] } }, []],
  ['the stick let go, the D-pad still down', { 0: { buttons: [Down] } }, []],
  // Two pads are one keyboard: Up comes down once and goes up with its last source.
  ['a second pad\'s X with the first\'s D-pad up', { 0: { buttons: [Up] }, 1: { buttons: [X] } },
    [[keyUp, vkDown], [keyDown, vkUp]]],
  ['the second pad pulled out', { 0: { buttons: [Up] }, 1: null }, []],
  ['the first pad pulled out', { 0: null }, [[keyUp, vkUp]]],
  ['B, Back and Start on a pad plugged in again', { 0: { buttons: [B, Back, Start] } },
    [[keyDown, vkEscape], [char, vkEscape], [keyDown, vkP]]],
  ['all let go', { 0: {} }, [[keyUp, vkEscape], [keyUp, vkP]]],
  // A pad the browser has no standard layout for: its buttons have no known places.
  ['a pad without the standard layout', { 0: null, 2: { buttons: [A], mapping: '' } }, []],
];

test('pads give the game the keyboard\'s keys: buttons, the stick, several pads, pulled out', async () => {
  const context = await web.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.quobexTestPads = [];
    Object.defineProperty(Navigator.prototype, 'getGamepads', {
      configurable: true,
      value: () => window.quobexTestPads.slice(),
    });
  });
  await page.goto(web.testing.url);
  await waitForMenu(page);
  const keysSoFar = () => page.evaluate(() => {
    const at = Module._webTestMessages() / 4;
    const all = Array.from(HEAPU32.subarray(at, at + 4 * Module._webTestMessageCount()));
    const keys = [];
    for (let i = 0; i < all.length; i += 4) if (all[i + 1] >= 1 && all[i + 1] <= 3) keys.push([all[i + 1], all[i + 2]]);
    return keys;
  });
  let before = (await keysSoFar()).length;
  for (const [what, pads, expected] of steps) {
    await page.evaluate((changes) => {
      for (const [index, state] of Object.entries(changes)) {
        const pads = window.quobexTestPads;
        // The browser's news of a pad it shows the page.
        if (state && !pads[index]) window.dispatchEvent(new Event('gamepadconnected'));
        while (pads.length <= Number(index)) pads.push(null);
        pads[index] = state && {
          id: 'test pad', index: Number(index), connected: true, timestamp: performance.now(),
          mapping: state.mapping ?? 'standard',
          axes: [...(state.axes ?? [0, 0]), 0, 0],
          buttons: Array.from({ length: 17 }, (_, i) => {
            const pressed = (state.buttons ?? []).includes(i);
            return { pressed, touched: pressed, value: pressed ? 1 : 0 };
          }),
        };
      }
    }, pads);
    // A few frames for the page to read the pads and the game to take the messages.
    const frames = await page.evaluate(() => Module._webTestFramesRun());
    await page.waitForFunction((n) => Module._webTestFramesRun() >= n + 3, frames);
    const keys = await keysSoFar();
    assert.deepEqual(keys.slice(before), expected, what);
    before = keys.length;
  }
  await context.close();
});
