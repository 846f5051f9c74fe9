// The page in Debian's firefox-esr (through puppeteer-core): the published page starts the
// game, and the test page shows the native game's frames there too.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  launchFirefox, pageDir, testPageDir, openHeld, run, pageState, framesRun, runNative,
  firstDifference, referenceReady, useBrowser,
} from './lib.mjs';

before(() => referenceReady());
const web = useBrowser(launchFirefox, { published: pageDir, testing: testPageDir });

test('firefox: the published page reaches the menu', async () => {
  const page = await web.browser.newPage();
  await page.goto(web.published.url);
  await page.waitForFunction(() => window.quobexPage && window.quobexPage.readyAt > 0,
    { timeout: 60000 });
  const lit = await page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
    return data.some((v, i) => i % 4 !== 3 && v !== 0);
  });
  assert.ok(lit, 'the canvas is not black');
  await page.close();
});

test('firefox: the first frames equal the native game\'s for the same seed and clock', async () => {
  const page = await openHeld(await web.browser.newPage(), web.testing.url);
  await run(page, 30);
  const shown = await pageState(page);
  const native = runNative(await framesRun(page), shown.messages);
  assert.equal(shown.frames.length, native.frames.length);
  shown.frames.forEach((frame, i) => {
    assert.equal(firstDifference(frame, native.frames[i]), -1, `frame ${i} differs`);
  });
  await page.close();
});
