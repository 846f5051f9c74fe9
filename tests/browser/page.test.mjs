// The page in a real headless chromium: it loads from a plain static server, stays crisp at
// any window size, keeps the game's window parts working, and the published page carries
// no test hooks. Run by `node --test tests/browser/` after tools/build-web.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, pageDir, testPageDir, waitForMenu, canvasPixels, decodePng, screenPixelsOffTheFrame,
  clickFrame, useBrowser,
} from './lib.mjs';

const web = useBrowser(launch, { published: pageDir, testing: testPageDir });

// The menu shows once start-up is over: a few frames after the first (the loading bar).
async function openMenu(context, url, viewport = { width: 800, height: 640 }) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  await page.goto(url);
  await waitForMenu(page);
  return page;
}

test('the published page starts the game and has no test hooks', async () => {
  const context = await web.browser.newContext();
  const page = await openMenu(context, web.published.url);
  const hooks = await page.evaluate(() =>
    Object.keys(window.Module).filter((name) => name.startsWith('_webTest')));
  assert.deepEqual(hooks, []);
  // The loading bar went when the game drew; the canvas holds the game's picture.
  assert.equal(await page.locator('#loading').isVisible(), false);
  const pixels = await canvasPixels(page);
  assert.ok(pixels.some((v, i) => i % 4 !== 3 && v !== 0), 'the canvas is not black');
  await context.close();
});

// Every frame pixel is an N x N square of its colour on the screen, at the largest N that
// fits the page (the bar under the game takes 40 pixels).
for (const [width, height, scale] of [[700, 560, 2], [1400, 1100, 4]]) {
  test(`the canvas is crisp at ${width}x${height} (scale ${scale})`, async () => {
    const context = await web.browser.newContext();
    const page = await openMenu(context, web.testing.url, { width, height });
    // Stop the water so that the canvas and the screenshot show the same picture.
    await page.evaluate(() => Module._webTestHold());
    await page.waitForTimeout(100);
    const box = await page.locator('#screen').boundingBox();
    assert.equal(box.width, 320 * scale);
    assert.equal(box.height, 240 * scale);
    assert.equal(box.x, Math.floor((width - 320 * scale) / 2));
    const canvas = await canvasPixels(page);
    const shot = decodePng(await page.screenshot({ clip: box }));
    assert.equal(shot.width, 320 * scale);
    const wrong = screenPixelsOffTheFrame(shot, canvas, scale);
    assert.equal(wrong, 0, `${wrong} screen pixels are not their frame pixel's colour`);
    await context.close();
  });
}

test('the web link opens in a new tab without a way back to the game', async () => {
  const context = await web.browser.newContext();
  await context.route('https://quobex2.org/**', (route) =>
    route.fulfill({ contentType: 'text/html', body: '<title>site</title>' }));
  const page = await openMenu(context, web.testing.url);
  const [tab] = await Promise.all([context.waitForEvent('page'), clickFrame(page, 240, 220)]);
  await tab.waitForLoadState();
  assert.equal(tab.url(), 'https://quobex2.org/');
  assert.equal(await tab.evaluate(() => window.opener), null);
  // The game goes on in its own tab.
  assert.equal(await page.locator('#ended').isVisible(), false);
  await context.close();
});

test('the close button ends the game and the page offers to start again', async () => {
  const context = await web.browser.newContext();
  const page = await openMenu(context, web.testing.url);
  await clickFrame(page, 312, 6);
  await page.locator('#ended').waitFor({ state: 'visible', timeout: 5000 });
  await page.locator('#again').click();
  await waitForMenu(page);
  assert.equal(await page.locator('#ended').isVisible(), false);
  await context.close();
});

test('the picture turns grey while the page has not the focus, and back', async () => {
  const context = await web.browser.newContext();
  const page = await openMenu(context, web.testing.url);
  const isGrey = (pixels) => {
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] !== pixels[i + 1] || pixels[i + 1] !== pixels[i + 2]) return false;
    }
    return true;
  };
  assert.equal(isGrey(await canvasPixels(page)), false);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForTimeout(300);
  assert.equal(isGrey(await canvasPixels(page)), true);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await page.waitForTimeout(300);
  assert.equal(isGrey(await canvasPixels(page)), false);
  await context.close();
});

test('keys the game uses do not scroll the page, the browser\'s own keys stay its own', async () => {
  const context = await web.browser.newContext();
  const page = await openMenu(context, web.testing.url);
  await page.evaluate(() => {
    window.quobexKeys = {};
    window.addEventListener('keydown', (e) => { window.quobexKeys[e.code] = e.defaultPrevented; });
  });
  for (const key of ['ArrowDown', 'Space', 'Backspace', 'KeyP', 'F2', 'Tab']) {
    await page.keyboard.press(key);
  }
  const seen = await page.evaluate(() => window.quobexKeys);
  assert.deepEqual(seen,
    { ArrowDown: true, Space: true, Backspace: true, KeyP: true, F2: false, Tab: false });
  await context.close();
});

test('the loading bar shows from the start, grows with the download and goes with the first frame', async () => {
  const context = await web.browser.newContext();
  const page = await context.newPage();
  // What the page shows at every display frame from its first: the bar's value, whether it
  // is on screen, and whether the game drew yet.
  await page.addInitScript(() => {
    window.quobexSeen = [];
    const look = () => {
      const bar = document.getElementById('progress');
      const loading = document.getElementById('loading');
      if (bar) {
        window.quobexSeen.push({
          value: bar.value,
          visible: loading.getBoundingClientRect().width > 0 && getComputedStyle(loading).display !== 'none',
          drawn: Boolean(window.Module && window.Module.quobexShown),
          menu: Boolean(window.quobexPage && window.quobexPage.readyAt > 0),
        });
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  // A slow line: the program's half a megabyte takes a few seconds.
  const session = await context.newCDPSession(page);
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions',
    { offline: false, latency: 20, downloadThroughput: 200 * 1024, uploadThroughput: -1 });
  await page.goto(web.published.url);
  await waitForMenu(page);
  await page.waitForTimeout(200);
  const seen = await page.evaluate(() => window.quobexSeen);
  const before = seen.filter((s) => !s.drawn);
  const after = seen.filter((s) => s.drawn);
  assert.ok(before.length > 0 && after.length > 0);
  assert.equal(before[0].value, 0, 'the bar starts empty');
  assert.ok(before.every((s) => s.visible), 'the bar is on screen until the game draws');
  assert.ok(after.every((s) => !s.visible), 'the bar is gone once the game draws');
  assert.ok(after.at(-1).menu);
  // It grows, never back, through many steps in between.
  for (let i = 1; i < before.length; ++i) assert.ok(before[i].value >= before[i - 1].value);
  const steps = new Set(before.map((s) => s.value).filter((v) => v > 0 && v < 1));
  assert.ok(steps.size >= 5, `the bar took only ${steps.size} steps between empty and full`);
  assert.equal(before.at(-1).value, 1, 'the bar is full before the game draws');
  await context.close();
});
