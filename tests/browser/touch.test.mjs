// The game on a phone, played by touch alone: Debian's chromium with a phone's screen
// (touch only, three device pixels to a CSS pixel), held on the test clock, gets real touch
// events through the DevTools protocol, in portrait and in landscape. The level arrows and
// New Game by taps, pieces moved by drags, turned by taps and dropped by flicks, a row
// cleared, a pause and its end by touch, the game played to its end, the record's name
// typed through the page's text field as a phone's keyboard types (whole words and an input
// method's composition; a plugged-in keyboard's key typed once), and the name in the table
// after a reload. The page's messages, replayed in the native game, give the same last frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  canvasPixels, firstDifference, framesRun, launch, openHeld, pageState, referenceReady, run,
  runNative, testPageDir, useBrowser, waitForMenu,
} from './lib.mjs';
import { firstPlaceNames, readTable, sleep, storedTableWith } from './scores_support.mjs';

const web = useBrowser(launch, { server: testPageDir });

// Resource numbers of the sounds the game asks for (resources/resources.txt).
const gameOverSound = 2509;
const rowsClearedSound = 2510;

// A finger on the canvas through the DevTools protocol: positions in frame pixels (x right,
// y down, as the mouse reports them), each event stamped with a time of the test's own, so
// that what is a tap or a flick does not depend on how busy the machine is.
class Touchscreen {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.seconds = Date.now() / 1000;
  }

  async place() {
    this.box = await this.page.locator('#screen').boundingBox();
  }

  point(x, y, id = 1) {
    return { x: this.box.x + (x + 0.5) * this.box.width / 320,
      y: this.box.y + (y + 0.5) * this.box.height / 240, id };
  }

  async send(type, points, afterMs) {
    this.seconds += afterMs / 1000;
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points, timestamp: this.seconds });
  }

  // A finger down and up again 80 ms later.
  async tap(x, y) {
    await this.place();
    await this.send('touchStart', [this.point(x, y)], 500);
    await this.send('touchEnd', [], 80);
  }

  // A finger from (x0, y0) to (x1, y1) in steps of a few pixels, a move every 16 ms (a
  // display frame), lifted where it stops.
  async stroke(x0, y0, x1, y1, ms) {
    await this.place();
    const steps = Math.max(1, Math.round(ms / 16));
    await this.send('touchStart', [this.point(x0, y0)], 500);
    for (let i = 1; i <= steps; ++i) {
      await this.send('touchMove', [this.point(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)],
        ms / steps);
    }
    await this.send('touchEnd', [], 10);
  }

  // A drag sideways by columns (negative: to the left) at a finger's leisurely pace.
  async drag(columns) {
    const to = 160 + columns * 12 + Math.sign(columns) * 5;
    await this.stroke(160, 150, to, 152, 60 * Math.abs(columns) + 100);
  }

  // A quick stroke down: 60 pixels in 64 ms.
  async flick() {
    await this.stroke(160, 90, 161, 150, 64);
  }

  // Two fingers down one after the other and lifted together.
  async twoFingerTap() {
    await this.place();
    const a = this.point(130, 120, 1), b = this.point(190, 120, 2);
    await this.send('touchStart', [a], 500);
    await this.send('touchStart', [a, b], 30);
    await this.send('touchEnd', [], 90);
  }
}

// The text of a picture of the canvas (RGBA): its near-white pixels, the font's, as a string
// of 0 and 1, row by row. The water's ripples move the stones behind it, never this.
function litText(rgba) {
  let out = '';
  for (let i = 0; i < rgba.length; i += 4) {
    out += Math.min(rgba[i], rgba[i + 1], rgba[i + 2]) > 200 ? '1' : '0';
  }
  return out;
}

const lastSound = (page) => page.evaluate(() => Module._webTestLastSound());
const soundNumber = (page, id) => page.evaluate((i) => Module._webTestSound(i), id);

// The message ids of the window procedure's input (platform/messages.h).
const KeyDown = 1, LButtonDown = 5, LButtonUp = 6;

// How each of the first pieces the test clock's seed deals at level 4 is placed: turns
// (taps), then columns to move (drags; negative: left), then a flick. A T laid flat in
// columns 1 to 3, an L laid flat beside it, a square in 7 and 8, and a J standing on its
// foot in 9 and 10 fill the bottom row, which clears.
const plan = [[1, -3], [0, 0], [0, 2], [2, 5]];

for (const [name, viewport] of [['portrait', { width: 390, height: 844 }],
  ['landscape', { width: 844, height: 390 }]]) {
  test(`a whole game by touch alone on a phone in ${name}`, async () => {
    referenceReady();
    const context = await web.browser.newContext({ viewport, isMobile: true, hasTouch: true,
      deviceScaleFactor: 3 });
    try {
      const page = await openHeld(await context.newPage(), web.server.url);
      const cdp = await context.newCDPSession(page);
      const finger = new Touchscreen(page, cdp);
      const rowsCleared = await soundNumber(page, rowsClearedSound);
      const over = await soundNumber(page, gameOverSound);

      // The level arrows (right once, left twice: level 4), then New Game.
      await finger.tap(178, 108);
      await run(page, 3);
      await finger.tap(165, 108);
      await run(page, 3);
      await finger.tap(165, 108);
      await run(page, 3);
      await finger.tap(114, 78);
      await run(page, 5);
      assert.equal(await page.isHidden('#pause'), false, 'the pause button shows in play');

      // The planned pieces.
      let cleared = false;
      for (const [turns, columns] of plan) {
        for (let t = 0; t < turns; ++t) {
          await finger.tap(160, 150);
          await run(page, 2);
        }
        if (columns !== 0) {
          await finger.drag(columns);
          await run(page, 2);
        }
        await finger.flick();
        await run(page, 60);
        cleared = cleared || (await lastSound(page)) === rowsCleared;
      }
      assert.ok(cleared, 'the planned pieces cleared a row');
      // The window's minimise button in play: its click, not a turn (a page has nothing to
      // minimise; the press and release reach the window procedure at the button's place).
      await finger.tap(299, 6);
      await run(page, 3);

      // A pause by two fingers, ended by a tap on Continue; one by the page's button, the same.
      await finger.twoFingerTap();
      await run(page, 3);
      assert.equal(await page.isHidden('#pause'), true, 'the pause button goes with the pause');
      await finger.tap(144, 98);
      await run(page, 3);
      assert.equal(await page.isHidden('#pause'), false);
      await page.locator('#pause').tap();
      await run(page, 3);
      await finger.tap(144, 98);
      await run(page, 3);

      // Pieces dropped where they come until the game ends.
      for (let piece = 0; piece < 40 && (await lastSound(page)) !== over; ++piece) {
        await finger.flick();
        await run(page, 60);
      }
      assert.equal(await lastSound(page), over, 'the game ended');
      await run(page, 100);
      // A tap leaves the end for the name of the record.
      await finger.tap(160, 120);
      await run(page, 3);

      const shown = await pageState(page);
      const frameCount = await framesRun(page);
      const native = runNative(frameCount, shown.messages);
      assert.equal(firstDifference(shown.last, native.last), -1,
        'the native game shows the same after the same messages');
      // Each kind of touch reached the game as the messages it stands for.
      const keys = new Set();
      let clicks = 0, minimiseClicks = 0;
      for (let i = 0; i < shown.messages.length; i += 4) {
        const [id, key, at] = shown.messages.slice(i + 1, i + 4);
        if (id === KeyDown) keys.add(key);
        if (id === LButtonDown || id === LButtonUp) ++clicks;
        if ((id === LButtonDown || id === LButtonUp) && at === (6 << 16 | 299)) ++minimiseClicks;
      }
      assert.equal(minimiseClicks, 2, 'the minimise button was clicked in play');
      assert.deepEqual([...keys].sort((a, b) => a - b), [0x1B, 0x25, 0x26, 0x27, 0x28],
        'Escape and the four arrows');
      assert.ok(clicks >= 2 * 7, 'the menu, the pause menu and the end were clicked');

      // The record's name: a tap on the canvas focuses the page's field, which brings up a
      // phone's keyboard. Its text comes as a phone's keyboard sends it: letters inserted
      // whole, an input method's word that changes while it is composed (a letter rubbed out
      // again), then its commit, and Enter as a key without a place.
      await finger.tap(160, 120);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'name-field');
      await cdp.send('Input.insertText', { text: 'D' });
      await cdp.send('Input.insertText', { text: 'v' });
      await run(page, 2);
      for (const text of ['o', 'ořx', 'oř']) {
        await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length,
          selectionEnd: text.length });
        await run(page, 2);
      }
      await cdp.send('Input.insertText', { text: 'ořá' });
      await run(page, 2);
      assert.equal(await page.evaluate(() => document.getElementById('name-field').value), '',
        'the field is emptied once the word is committed');
      // A key of a keyboard plugged into the phone, the field still focused: typed once.
      for (const type of ['keyDown', 'keyUp']) {
        await cdp.send('Input.dispatchKeyEvent', { type, key: 'k', code: 'KeyK',
          windowsVirtualKeyCode: 75, ...(type === 'keyDown' ? { text: 'k' } : {}) });
      }
      await run(page, 2);
      for (const type of ['keyDown', 'keyUp']) {
        await cdp.send('Input.dispatchKeyEvent', { type, key: 'Enter', code: '',
          windowsVirtualKeyCode: 13 });
      }
      await run(page, 3);
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'name-field',
        'the keyboard goes once the name is done');
      const saved = await storedTableWith(page, 'Dvořák');
      assert.deepEqual(firstPlaceNames(readTable(saved)), ['Dvořák']);
      const table = litText(await canvasPixels(page));

      // After a reload, by touch again: the level arrow back to level 4, then High Scores.
      await page.goto(web.server.url);
      await waitForMenu(page);
      await finger.tap(165, 108);
      await sleep(200);
      await finger.tap(130, 138);
      let again = '';
      for (let i = 0; i < 50 && again !== table; ++i) {
        await sleep(200);
        again = litText(await canvasPixels(page));
      }
      assert.ok(again === table, 'the reloaded game shows the table with the name');
    } finally {
      await context.close();
    }
  });
}
