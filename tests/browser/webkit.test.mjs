// The page in WebKit, Safari's engine: Debian's WebKitGTK through its WebDriver
// (WebKitWebDriver, which starts WebKitGTK's MiniBrowser), driven over W3C WebDriver by
// selenium-webdriver. WebKitGTK has no headless mode, so the browser shows on an X server
// of its own (Xvfb, on a display number it picks itself). The desktop checks: the menu's
// frames equal the native game's, a game played by keys, a name typed as a record and kept
// after a reload.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  firstDifference, framesRun, freePort, openHeld, pageState, referenceReady, root, run, runNative,
  serve, testPageDir,
} from './lib.mjs';
import { desktopTable, firstPlaceNames, readTable, sleep } from './scores_support.mjs';

const nodeDir = process.env.QUOBEX_WEB_NODE || path.join(root, 'build/web-node');
const require = createRequire(path.join(nodeDir, 'package.json'));
const { Builder, Key } = require('selenium-webdriver');
const { Pointer } = require('selenium-webdriver/lib/input');

const driverProgram = process.env.QUOBEX_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
// The game-over sound's resource number (resources/resources.txt).
const gameOverSound = 2509;

// An X server of its own: Xvfb writes the display number it took to a pipe (-displayfd),
// so two runs at once never meet on one display.
async function startXvfb() {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let text = '';
  for await (const part of child.stdio[3]) {
    text += part;
    if (text.includes('\n')) break;
  }
  const display = text.trim();
  if (!/^\d+$/.test(display)) throw new Error(`Xvfb gave no display number (${JSON.stringify(text)})`);
  return { display: `:${display}`, stop: () => child.kill() };
}

// WebKitWebDriver on a free port, showing on display; resolves once it answers.
async function startDriver(display) {
  const port = await freePort();
  const child = spawn(driverProgram, [`--port=${port}`], {
    stdio: 'ignore', env: { ...process.env, DISPLAY: display },
  });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(`${url}/status`)).ok) return { url, stop: () => child.kill() };
    } catch {
      await sleep(100);
    }
  }
  child.kill();
  throw new Error(`${driverProgram} did not answer on ${url}`);
}

// A selenium session as the shared helpers of lib.mjs see a page: goto and evaluate (a
// function with one argument, or an expression), the two calls both drivers there share.
function asPage(driver) {
  return {
    driver,
    goto: (url) => driver.get(url),
    evaluate: (what, arg) => typeof what === 'string'
      ? driver.executeScript(`return (${what});`)
      : driver.executeScript(`return (${what}).apply(null, arguments);`, arg),
  };
}

const web = {};
before(async () => {
  referenceReady();
  web.x = await startXvfb();
  web.driverService = await startDriver(web.x.display);
  web.driver = await new Builder().usingServer(web.driverService.url)
    .withCapabilities({ browserName: 'MiniBrowser' }).build();
  web.page = asPage(web.driver);
  web.server = await serve(testPageDir);
});
after(async () => {
  await web.driver?.quit().catch(() => {});
  web.driverService?.stop();
  web.x?.stop();
  web.server?.stop();
});

// Waits until condition (a function run in the page) is true.
async function until(condition, what, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await web.page.evaluate(condition))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Presses and releases a key with the keyboard on the canvas.
async function press(key) {
  await web.driver.actions().keyDown(key).keyUp(key).perform();
}

// The near-white pixels of the canvas (the font's) as 0 and 1: the table's text, which
// the water behind it never changes.
async function litText() {
  return web.page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
    let out = '';
    for (let i = 0; i < data.length; i += 4) {
      out += Math.min(data[i], data[i + 1], data[i + 2]) > 200 ? '1' : '0';
    }
    return out;
  });
}

// The text once it held still for a second (longer than the name's cursor blinks).
async function steadyText() {
  let shown = '', same = 0;
  for (let i = 0; i < 100 && same < 4; ++i) {
    await sleep(250);
    const now = await litText();
    same = now === shown && now.includes('1') ? same + 1 : 0;
    shown = now;
  }
  return shown;
}

async function storedTable() {
  const text = await web.page.evaluate(() => localStorage.getItem('quobex2/hiscores'));
  return text === null ? null : Buffer.from(text, 'base64');
}

async function openGame() {
  await web.driver.get(web.server.url);
  await until(() => window.quobexPage && window.quobexPage.readyAt > 0, 'the menu');
  await web.page.evaluate(() => document.getElementById('screen').focus());
}

test('webkit: the first frames (start-up and the menu) equal the native game\'s', async () => {
  const page = await openHeld(web.page, web.server.url);
  await run(page, 30);
  const shown = await pageState(page);
  const native = runNative(await framesRun(page), shown.messages);
  assert.ok(shown.frames.length > 0, 'the page kept frames');
  assert.equal(shown.frames.length, native.frames.length);
  shown.frames.forEach((frame, i) => {
    assert.equal(firstDifference(frame, native.frames[i]), -1, `frame ${i} differs`);
  });
  assert.equal(firstDifference(shown.last, native.last), -1, 'the menu differs');
});

test('webkit: a game played by keys, a name typed as its record, kept after a reload', async () => {
  await openGame();
  assert.equal(await storedTable(), null, 'a fresh profile holds no table');
  // Return starts a game; Down drops pieces until the game-over sound, then Return opens
  // the name entry.
  await press(Key.ENTER);
  const over = await web.page.evaluate((id) => Module._webTestSound(id), gameOverSound);
  const deadline = Date.now() + 180000;
  while ((await web.page.evaluate(() => Module._webTestLastSound())) !== over) {
    if (Date.now() > deadline) throw new Error('no game over after three minutes of dropping pieces');
    await press(Key.ARROW_DOWN);
    await sleep(40);
  }
  await sleep(300);
  await press(Key.ENTER);
  await sleep(300);
  // The name as typed characters: WebKit gives each its KeyboardEvent.key, which the game
  // takes through code page 1250 (ř and á included).
  await web.driver.actions().sendKeys('Dvořák').perform();
  await press(Key.ENTER);
  let saved = null;
  for (let i = 0; i < 100; ++i) {
    saved = await storedTable();
    if (saved && firstPlaceNames(readTable(saved)).includes('Dvořák')) break;
    await sleep(100);
  }
  assert.ok(saved, 'the record was stored');
  assert.deepEqual(firstPlaceNames(readTable(saved)), ['Dvořák']);
  const shown = await steadyText();

  await openGame();
  assert.deepEqual(await storedTable(), saved, 'start-up leaves the stored table as it is');
  // Menu: Down twice selects the table of the menu's level, the one played; Return opens it.
  await press(Key.ARROW_DOWN);
  await press(Key.ARROW_DOWN);
  await press(Key.ENTER);
  let again = '';
  for (let i = 0; i < 50 && again !== shown; ++i) {
    await sleep(200);
    again = await litText();
  }
  assert.ok(again === shown, 'the reloaded game shows the table as it was saved');
});

test('webkit: a loaded table file joins the stored one', async () => {
  // The same path as chromium's test, in WebKit's File and storage: the records are merged,
  // and the notice counts them.
  await web.page.evaluate(() => localStorage.clear());
  await openGame();
  const stored = desktopTable([{ level: 5, place: 1, name: 'Ann', score: 900 }], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  const loaded = desktopTable([{ level: 5, place: 1, name: 'Bo', score: 500 }], [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5]);
  await web.page.evaluate((text) => localStorage.setItem('quobex2/hiscores', text), stored.toString('base64'));
  // WebDriver's file upload needs the file on the browser's machine; a File made in the
  // page goes the same way through the page's handler.
  const notice = await web.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
    const input = document.getElementById('scores-file');
    const files = new DataTransfer();
    files.items.add(new File([bytes], 'hiscores'));
    input.files = files.files;
    input.dispatchEvent(new Event('change'));
    const notice = document.getElementById('notice');
    const look = () => notice.textContent ? done(notice.textContent) : setTimeout(look, 20);
    look();`, loaded.toString('base64'));
  assert.equal(notice, '1 record loaded.');
  assert.deepEqual(readTable(await storedTable()).sort(), ['5 1 900 Ann', '5 2 500 Bo']);
});

test('webkit: touch input (WebKitWebDriver sends it as the mouse)', async (t) => {
  await openGame();
  await web.page.evaluate(() => {
    window.pointerSeen = [];
    for (const type of ['pointerdown', 'pointerup', 'touchstart', 'touchend']) {
      document.getElementById('screen').addEventListener(type,
        (e) => window.pointerSeen.push(`${type}:${e.pointerType || 'touch'}`));
    }
  });
  // A tap as W3C WebDriver writes one: a pointer of type "touch" pressed and released.
  const finger = new Pointer('finger', Pointer.Type.TOUCH);
  const canvas = await web.driver.findElement({ id: 'screen' });
  await web.driver.actions().insert(finger, finger.move({ origin: canvas }), finger.press(),
    finger.release()).perform();
  const seen = await web.page.evaluate(() => window.pointerSeen);
  // The tap reaches the page as a press and a release, which the page takes as a click.
  assert.ok(seen.includes('pointerdown:mouse') || seen.includes('pointerdown:touch'), seen.join(' '));
  if (!seen.some((event) => event.endsWith(':touch'))) {
    t.skip(`WebKitWebDriver delivers a touch pointer as the mouse (${seen.join(' ')}): ` +
      'no touch events, so the touch gestures are checked only in chromium\'s mobile emulation');
  }
});
