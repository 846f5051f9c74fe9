// The page as the game's window, in real browser windows of chromium (puppeteer-core, see
// launchWindowed) and firefox (launchFirefox): full screen shows the game at the largest whole factor the screen allows
// and leaving it restores the window's; the game's own minimise button leaves full screen;
// and a page the player cannot see (a tab behind another, a minimised browser window) is
// minimised as the desktop's window is: the game runs on and draws nothing until it is seen
// again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  launchWindowed, launchFirefox, pageDir, testPageDir, decodePng, useBrowser, canvasPixels,
  screenPixelsOffTheFrame,
} from './lib.mjs';

// Each browser with the whole factors its window and screen give the frame. Chromium's
// window inside is 800x613 (its frame takes the rest): the stage above the page's bar is
// 800x573, room for the frame twice; its screen, 1400x1100, for four times. Firefox's page
// is 800x600 (stage 800x560, twice) on its headless screen of 1366x768 (three times).
const browsers = [
  {
    name: 'chromium',
    web: useBrowser(() => launchWindowed({ windowSize: [800, 700], screenSize: [1400, 1100] }),
      { published: pageDir, testing: testPageDir }),
    windowedScale: 2,
    screenScale: 4,
    canMinimise: true,  // through the DevTools protocol's window bounds
  },
  {
    name: 'firefox',
    web: useBrowser(launchFirefox, { published: pageDir, testing: testPageDir }),
    windowedScale: 2,
    screenScale: 3,
    canMinimise: false,
  },
];

async function openMenu(web, url) {
  const page = await web.browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.quobexPage && window.quobexPage.readyAt > 0,
    { timeout: 60000 });
  return page;
}

// Where the canvas is, how it is drawn and what room the stage gives it, in device pixels.
function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const stage = document.getElementById('stage');
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return {
      fullScreen: document.fullscreenElement === stage,
      left: box.left * ratio, top: box.top * ratio,
      width: box.width * ratio, height: box.height * ratio,
      roomWidth: stage.clientWidth * ratio, roomHeight: stage.clientHeight * ratio,
      screenWidth: screen.width * ratio, screenHeight: screen.height * ratio,
      rendering: getComputedStyle(canvas).imageRendering,
    };
  });
}

// The canvas at a whole factor, the largest that fits its room, centred on whole pixels and
// drawn without smoothing.
function assertCrisp(at, scale) {
  assert.equal(at.width, 320 * scale, `canvas width at scale ${scale}`);
  assert.equal(at.height, 240 * scale, `canvas height at scale ${scale}`);
  assert.equal(scale, Math.floor(Math.min(at.roomWidth / 320, at.roomHeight / 240)),
    'the largest whole factor that fits');
  assert.equal(at.left, Math.floor((at.roomWidth - at.width) / 2));
  assert.equal(at.top, Math.floor((at.roomHeight - at.height) / 2));
  // Chromium takes crisp-edges (the later of the page's two) as pixelated.
  assert.ok(['pixelated', 'crisp-edges'].includes(at.rendering), at.rendering);
}

// Enters or leaves full screen by `action` and waits until the page has followed: full
// screen is on or off, and the page's resize handlers ran (the page's own fit runs first,
// being registered first).
async function changeFullScreen(page, on, action) {
  await page.evaluate(() => {
    window.quobexResized = false;
    window.addEventListener('resize', () => { window.quobexResized = true; }, { once: true });
  });
  await action();
  await page.waitForFunction((wanted) =>
    (document.fullscreenElement !== null) === wanted && window.quobexResized,
  { timeout: 10000 }, on);
}

// Every screen pixel of the canvas's box is its frame pixel's colour.
async function assertScreenShowsCanvas(page, scale) {
  const canvas = await canvasPixels(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const shot = decodePng(Buffer.from(await page.screenshot({ clip: box, type: 'png' })));
  assert.equal(shot.width, 320 * scale);
  const wrong = screenPixelsOffTheFrame(shot, canvas, scale);
  assert.equal(wrong, 0, `${wrong} screen pixels are not their frame pixel's colour`);
}

for (const { name, web, windowedScale, screenScale, canMinimise } of browsers) {
  test(`${name}: full screen shows the frame at the screen's largest whole factor, and leaving it restores the window's`, async () => {
    const page = await openMenu(web, web.testing.url);
    // The water stands still, so that the canvas and the screenshots show the same picture.
    await page.evaluate(() => Module._webTestHold());
    const windowed = await layout(page);
    assert.equal(windowed.fullScreen, false);
    assertCrisp(windowed, windowedScale);

    await changeFullScreen(page, true, () => page.click('#fullscreen'));
    const full = await layout(page);
    assert.equal(full.fullScreen, true);
    // The stage takes the whole screen, the page's bar none of it.
    assert.deepEqual([full.roomWidth, full.roomHeight], [full.screenWidth, full.screenHeight]);
    assertCrisp(full, screenScale);
    await assertScreenShowsCanvas(page, screenScale);

    // What Esc does: the browser leaves full screen, the page only follows.
    await changeFullScreen(page, false, () => page.evaluate(() => document.exitFullscreen()));
    assert.deepEqual(await layout(page), windowed);
    await assertScreenShowsCanvas(page, windowedScale);
    await page.close();
  });

  test(`${name}: the game's minimise button leaves full screen, and the game goes on`, async () => {
    const page = await openMenu(web, web.published.url);
    await changeFullScreen(page, true, () => page.click('#fullscreen'));
    // The middle of the minimise button: frame x 296..305, y 2..11 from the top.
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.left, y: r.top, scale: r.width / 320 };
    });
    await changeFullScreen(page, false,
      () => page.mouse.click(box.x + 300.5 * box.scale, box.y + 6.5 * box.scale));
    assertCrisp(await layout(page), windowedScale);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('ended')).display),
      'none');
    await page.close();
  });

  // Two ways a player stops seeing the page: another tab in front of it, and the browser's
  // window minimised. Each hides the page and then shows it again.
  const hidingWays = [
    ['a tab in front of the game\'s', async (page) => {
      const other = await web.browser.newPage();
      return async () => {
        await page.bringToFront();
        await other.close();
      };
    }],
    canMinimise && ['the browser window minimised', async (page) => {
      const session = await page.createCDPSession();
      const { windowId } = await session.send('Browser.getWindowForTarget');
      await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
      return async () => {
        await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
        await session.detach();
      };
    }],
  ].filter(Boolean);

  for (const [way, hide] of hidingWays) {
    test(`${name}: a hidden page is a minimised window (${way}): the game runs on and draws nothing`, async () => {
      const page = await openMenu(web, web.testing.url);
      // Count what reaches the canvas: the browser's own drawing call, wrapped in the page.
      await page.evaluate(() => {
        window.quobexDraws = 0;
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function(...args) {
          ++window.quobexDraws;
          return put.apply(this, args);
        };
      });
      // A game under way: Return starts one from the menu.
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.quobexDraws > 10, { timeout: 10000 });

      const show = await hide(page);
      // Hidden pages get no display frames: the waits poll on a timer.
      await page.waitForFunction(() => document.hidden, { timeout: 10000, polling: 100 });
      const hidden = await page.evaluate(() => ({ frames: Module._webTestFramesRun(), draws: window.quobexDraws }));
      await page.waitForFunction((frames) => Module._webTestFramesRun() >= frames + 10,
        { timeout: 20000, polling: 100 }, hidden.frames);
      assert.equal(await page.evaluate(() => window.quobexDraws), hidden.draws,
        'the canvas was drawn on while the page was hidden');

      await show();
      await page.waitForFunction(() => !document.hidden, { timeout: 10000, polling: 100 });
      // Seen again: the game draws again.
      await page.waitForFunction((draws) => window.quobexDraws > draws, { timeout: 10000 },
        hidden.draws);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('ended')).display),
        'none');
      await page.close();
    });
  }
}
