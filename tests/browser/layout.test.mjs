// The page's layout on small and touch screens: the whole frame in view, crisp wherever
// the screen allows, no button over it, the buttons inside the screen and large enough for
// a finger; clicks and taps still land on the frame pixel under them. Run by
// `node --test tests/browser/` after tools/build-web.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, testPageDir, waitForMenu, useBrowser } from './lib.mjs';

const web = useBrowser(launch, { testing: testPageDir });

const phone = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const screens = [
  // A window smaller than the frame: the whole frame, scaled down.
  { name: 'a 300x200 window', viewport: { width: 300, height: 200 }, options: {} },
  { name: 'a phone upright', viewport: { width: 390, height: 844 }, options: phone },
  { name: 'a phone sideways', viewport: { width: 844, height: 390 }, options: phone },
];

// Everything the checks need, read in the page at once.
async function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const canvas = document.getElementById('screen');
    const c = canvas.getBoundingClientRect();
    // Who is on top at a grid of points over the canvas, a pixel in from its edges (the hit
    // test rounds a point to a whole pixel).
    const covered = [];
    for (let i = 0; i <= 16; ++i) {
      for (let j = 0; j <= 12; ++j) {
        const x = c.left + 1 + (c.width - 2) * i / 16;
        const y = c.top + 1 + (c.height - 2) * j / 12;
        const top = document.elementFromPoint(x, y);
        if (top !== canvas) covered.push(`${x},${y}: ${top && (top.id || top.tagName)}`);
      }
    }
    const buttons = Array.from(document.querySelectorAll('#bar button'))
      .filter((b) => b.getClientRects().length > 0)
      .map((b) => ({ text: b.textContent, ...box(b) }));
    return {
      canvas: box(canvas),
      bar: box(document.getElementById('bar')),
      buttons,
      covered,
      ratio: window.devicePixelRatio,
      view: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    };
  });
}

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

for (const { name, viewport, options } of screens) {
  test(`on ${name} the whole frame shows, uncovered, and the buttons fit`, async () => {
    const context = await web.browser.newContext({ viewport, ...options });
    const page = await context.newPage();
    await page.goto(web.testing.url);
    await waitForMenu(page);
    const seen = await layout(page);
    const { canvas, ratio, view } = seen;
    // In the screen, whole, at the frame's proportions.
    assert.ok(canvas.left >= 0 && canvas.top >= 0 && canvas.right <= view.width + 1e-6 &&
      canvas.bottom <= view.height + 1e-6, `the canvas ${JSON.stringify(canvas)} leaves the screen`);
    // (Boxes come in 1/64 pixel steps.)
    assert.ok(Math.abs(canvas.width * 3 - canvas.height * 4) < 0.1);
    assert.deepEqual(seen.covered, [], 'something lies over the canvas');
    assert.ok(!overlaps(seen.bar, canvas), 'the bar lies over the canvas');
    const devicePixels = Math.round(canvas.width * ratio / 320 * 64) / 64;
    if (320 <= view.width * ratio && 240 <= view.height * ratio) {
      // Crisp: a whole number of device pixels per frame pixel, from a whole device pixel.
      assert.ok(Number.isInteger(devicePixels) && devicePixels >= 1, `${devicePixels} device pixels per frame pixel`);
      for (const at of [canvas.left, canvas.top]) {
        assert.ok(Math.abs(at * ratio - Math.round(at * ratio)) < 0.05, `${at} is not on a device pixel`);
      }
    } else {
      // Scaled down as far as needed, no further: it fills the room the bar leaves.
      assert.ok(devicePixels < 1);
      const room = Math.min((view.width - (seen.bar.width < view.width ? seen.bar.width : 0)) / 320,
        (view.height - (seen.bar.width < view.width ? 0 : seen.bar.height)) / 240);
      assert.ok(Math.abs(canvas.width / 320 - room) < 0.01, `${canvas.width} wide in room for ${room * 320}`);
    }
    // The largest such size: one step more would not fit beside the bar.
    const step = (Math.floor(devicePixels) + 1) / ratio;
    const besideBar = Math.max(view.width - seen.bar.width, 0) >= 320 * step &&
      view.height >= 240 * step;
    const underBar = view.width >= 320 * step && view.height - seen.bar.height >= 240 * step;
    assert.ok(!besideBar && !underBar, `the canvas could be ${step * 320} pixels wide`);
    // Every button in the screen, off the canvas, high enough for a finger on touch screens.
    assert.deepEqual(seen.buttons.map((b) => b.text), ['Full screen', 'Download scores', 'Load scores']);
    for (const button of seen.buttons) {
      assert.ok(button.left >= 0 && button.top >= 0 && button.right <= view.width &&
        button.bottom <= view.height, `"${button.text}" leaves the screen`);
      assert.ok(!overlaps(button, canvas), `"${button.text}" lies over the canvas`);
      if (options.hasTouch) assert.ok(button.height >= 44, `"${button.text}" is ${button.height} pixels high`);
    }
    // The game's close button, in the frame's top right corner, where the canvas shows it.
    const x = canvas.left + 312.5 * canvas.width / 320;
    const y = canvas.top + 6.5 * canvas.height / 240;
    if (options.hasTouch) await page.touchscreen.tap(x, y);
    else await page.mouse.click(x, y);
    await page.locator('#ended').waitFor({ state: 'visible', timeout: 5000 });
    await context.close();
  });
}

test('the page keeps the game and its buttons inside a notched screen\'s safe area', async () => {
  // Chromium reports no insets of its own: the page's probe of them stands in for a phone
  // that does (44 pixels each side, as a notched phone held sideways).
  const context = await web.browser.newContext({ viewport: { width: 844, height: 390 }, ...phone });
  const page = await context.newPage();
  await page.goto(web.testing.url);
  await waitForMenu(page);
  await page.addStyleTag({ content: '#safe { padding: 0 44px 21px 44px !important; }' });
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  const seen = await layout(page);
  for (const part of [seen.canvas, seen.bar, ...seen.buttons]) {
    assert.ok(part.left >= 44 && part.right <= 844 - 44 && part.bottom <= 390 - 21,
      `${JSON.stringify(part)} is outside the safe area`);
  }
  assert.deepEqual(seen.covered, []);
  await context.close();
});

test('over the game the browser neither scrolls, zooms, selects nor opens a menu', async () => {
  const context = await web.browser.newContext({ viewport: { width: 390, height: 844 }, ...phone });
  const page = await context.newPage();
  await page.goto(web.testing.url);
  await waitForMenu(page);
  const styles = await page.evaluate(() => {
    const look = (selector) => {
      const style = getComputedStyle(document.querySelector(selector));
      return {
        touchAction: style.touchAction,
        userSelect: style.userSelect || style.webkitUserSelect,
        callout: style.webkitTouchCallout,
        overscroll: style.overscrollBehaviorY,
      };
    };
    return { body: look('body'), stage: look('#stage'), canvas: look('#screen') };
  });
  assert.equal(styles.body.overscroll, 'none', 'a pull down would refresh the page');
  for (const part of ['stage', 'canvas']) {
    assert.equal(styles[part].touchAction, 'none', `${part}: a finger scrolls or zooms the page`);
    assert.equal(styles[part].userSelect, 'none', `${part}: a long press selects`);
  }
  // A long press on the canvas opens no menu.
  const opened = await page.evaluate(() => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    return document.getElementById('screen').dispatchEvent(event);
  });
  assert.equal(opened, false);
  await context.close();
});
