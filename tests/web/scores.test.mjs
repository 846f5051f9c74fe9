// The score table in the browser: kept in the page's localStorage in the desktop's
// "hiscores" format, merged by every save so that two tabs keep both records (read again
// after each save, in case another tab's save of the same moment replaced it), kept in
// memory (with one notice) when the page may not store anything, and moved to and from a
// desktop's file by the page's Download and Load buttons. Debian's chromium, headless,
// loads the test page from a local static server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { canvasPixels, launch, testPageDir, waitForMenu, useBrowser } from './lib.mjs';
import {
  desktopTable, firstPlaceNames, openGame, playToRecord, readTable, sleep, storageKey,
  storedTable, storedTableWith, typeName,
} from './scores_support.mjs';

// The text of a picture of the canvas (RGBA): its near-white pixels, the font's, as a string
// of 0 and 1, row by row. The water's ripples move the stones behind it, never this.
function litText(rgba) {
  let out = '';
  for (let i = 0; i < rgba.length; i += 4) {
    out += Math.min(rgba[i], rgba[i + 1], rgba[i + 2]) > 200 ? '1' : '0';
  }
  return out;
}

const web = useBrowser(launch, { server: testPageDir });

test('a name typed with a Czech letter is saved in the desktop format and shown after a reload', async () => {
  const context = await web.browser.newContext({ acceptDownloads: true });
  try {
    const page = await context.newPage();
    await openGame(page, web.server.url);
    assert.equal(await storedTable(page), null, 'a new browser profile has no table');
    await playToRecord(page);
    await typeName(page, 'Dvořák');
    const saved = await storedTableWith(page, 'Dvořák');
    assert.ok(saved, 'the save stored a table');
    assert.equal(saved.length, 1500);
    assert.deepEqual(firstPlaceNames(readTable(saved)), ['Dvořák']);
    // The table's text on the screen once it holds still (the name's cursor gone), to
    // compare with what the reloaded game shows.
    let shown = litText(await canvasPixels(page));
    for (let i = 0; i < 50; ++i) {
      await sleep(200);
      const now = litText(await canvasPixels(page));
      if (now === shown) break;
      shown = now;
    }
    assert.ok(shown.includes('1'), 'the table shows text');

    await page.reload();
    await waitForMenu(page);
    await page.focus('#screen');
    assert.deepEqual(await storedTable(page), saved, 'start-up leaves the stored table as it is');
    // Menu: Down twice selects the table of the level played, Return opens it.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    let again = '';
    for (let i = 0; i < 50 && again !== shown; ++i) {
      await sleep(200);
      again = litText(await canvasPixels(page));
    }
    assert.ok(again === shown, 'the reloaded game shows the table with the name as it was saved');

    // Download: the same bytes, as a file named hiscores.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#scores-download')]);
    assert.equal(download.suggestedFilename(), 'hiscores');
    const file = path.join(os.tmpdir(), `quobex-download-${process.pid}`);
    await download.saveAs(file);
    assert.deepEqual(fs.readFileSync(file), saved);
    fs.rmSync(file);
  } finally {
    await context.close();
  }
});

test('two tabs that each save a record keep both', async () => {
  const context = await web.browser.newContext();
  try {
    // Both tabs start on an empty table: neither has seen the other's record when it saves.
    const first = await context.newPage();
    const second = await context.newPage();
    await openGame(first, web.server.url);
    await openGame(second, web.server.url);
    await first.bringToFront();
    await first.focus('#screen');
    await playToRecord(first);
    await typeName(first, 'Ann');
    assert.ok(await storedTableWith(first, 'Ann'), 'the first tab saved its record');
    await second.bringToFront();
    await second.focus('#screen');
    await playToRecord(second);
    await typeName(second, 'Bob');
    const names = readTable(await storedTableWith(second, 'Bob')).map((line) => line.split(' ').slice(3).join(' '));
    assert.deepEqual(names.sort(), ['Ann', 'Bob']);
  } finally {
    await context.close();
  }
});

test('a record another tab replaced in the same moment is saved again', async () => {
  const context = await web.browser.newContext();
  try {
    const page = await context.newPage();
    await openGame(page, web.server.url);
    await playToRecord(page);
    // Another tab's save of the same moment, from a table that never held this tab's record:
    // its write lands in the storage just after this tab's save.
    const other = desktopTable([{ level: 10, place: 1, name: 'Bob', score: 999 }],
      [2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4]);
    await page.evaluate(([key, text]) => {
      const setItem = Storage.prototype.setItem;
      let replaced = false;
      Storage.prototype.setItem = function (name, value) {
        setItem.call(this, name, value);
        if (name !== key || replaced) return;
        replaced = true;
        setTimeout(() => setItem.call(this, name, text), 0);
      };
    }, [storageKey, other.toString('base64')]);
    await typeName(page, 'Ann');
    // A moment later the game reads the table again, misses its record and saves it merged.
    let names = [];
    for (let i = 0; i < 100; ++i) {
      const table = await storedTable(page);
      names = table ? readTable(table).map((line) => line.split(' ').slice(3).join(' ')).sort() : [];
      if (names.length === 2) break;
      await sleep(100);
    }
    assert.deepEqual(names, ['Ann', 'Bob']);
  } finally {
    await context.close();
  }
});

test('without storage the game plays, says so once, and keeps the table in memory', async () => {
  const context = await web.browser.newContext();
  try {
    // As a browser that blocks a site's data: reading localStorage throws.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('The page may not keep data.', 'SecurityError'); },
      });
    });
    const page = await context.newPage();
    const warnings = [];
    page.on('console', (message) => {
      if (message.type() === 'warning' && message.text().startsWith('quobex2:')) warnings.push(message.text());
    });
    await openGame(page, web.server.url);
    await page.waitForSelector('#notice:not([hidden])');
    assert.match(await page.textContent('#notice'), /high scores last only until the page is closed/);
    await playToRecord(page);
    await typeName(page, 'Eva');
    // The page's table in memory, as its Download button would save it.
    let names = [];
    for (let i = 0; i < 100 && names.length === 0; ++i) {
      const table = await page.evaluate(() => Array.from(window.quobexScores.table() || []));
      if (table.length === 1500) names = firstPlaceNames(readTable(Buffer.from(table)));
      else await sleep(100);
    }
    assert.deepEqual(names, ['Eva']);
    assert.equal(warnings.length, 1, `one notice: ${warnings.join(' | ')}`);
  } finally {
    await context.close();
  }
});

test('a damaged stored table reads as an empty one and is replaced by the next save', async () => {
  const context = await web.browser.newContext();
  try {
    await context.addInitScript((key) => {
      if (!sessionStorage.getItem('planted')) {
        sessionStorage.setItem('planted', '1');
        localStorage.setItem(key, btoa('not a table'));
      }
    }, storageKey);
    const page = await context.newPage();
    await openGame(page, web.server.url);
    await playToRecord(page);
    await typeName(page, 'Ida');
    assert.deepEqual(firstPlaceNames(readTable(await storedTableWith(page, 'Ida'))), ['Ida']);
  } finally {
    await context.close();
  }
});

test('a desktop hiscores file loads and downloads again byte for byte', async () => {
  const context = await web.browser.newContext({ acceptDownloads: true });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-web-load-'));
  try {
    const table = desktopTable([
      { level: 3, place: 1, name: 'Desktop', score: 777 },
      { level: 10, place: 5, name: 'Last', score: 12 },
    ], [3, 141, 59, 26, 5, 35, 89, 79, 32, 38, 46]);
    assert.deepEqual(readTable(table), ['3 1 777 Desktop', '10 5 12 Last'], 'the fixture is a valid table');
    const file = path.join(dir, 'hiscores');
    fs.writeFileSync(file, table);
    const page = await context.newPage();
    await openGame(page, web.server.url);

    await page.setInputFiles('#scores-file', file);
    await page.waitForSelector('#notice:not([hidden])');
    assert.equal(await page.textContent('#notice'), 'High scores loaded.');
    assert.deepEqual(await storedTable(page), table);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#scores-download')]);
    assert.equal(download.suggestedFilename(), 'hiscores');
    await download.saveAs(path.join(dir, 'downloaded'));
    assert.deepEqual(fs.readFileSync(path.join(dir, 'downloaded')), table);

    // A file of another size is refused and leaves the table alone.
    fs.writeFileSync(path.join(dir, 'short'), table.subarray(0, 1499));
    await page.setInputFiles('#scores-file', path.join(dir, 'short'));
    await page.waitForFunction(() => document.getElementById('notice').textContent.includes('1500 bytes'));
    assert.deepEqual(await storedTable(page), table);
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
