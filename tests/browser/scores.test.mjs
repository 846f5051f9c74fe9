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

// Where the page keeps a damaged table aside (platform/files/files_web.cpp).
const damagedKey = `${storageKey}-damaged`;

// count bytes of a fixed pseudo-random sequence (xorshift) of the given seed.
function randomBytes(count, seed) {
  let state = seed >>> 0 || 1;
  const bytes = Buffer.alloc(count);
  for (let i = 0; i < count; ++i) {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    bytes[i] = state & 255;
  }
  return bytes;
}

// Stores text as the table before the context's first page starts (not again on a reload).
async function plantTable(context, text) {
  await context.addInitScript(([key, value]) => {
    if (!sessionStorage.getItem('planted')) {
      sessionStorage.setItem('planted', '1');
      localStorage.setItem(key, value);
    }
  }, [storageKey, text]);
}

async function storedText(page, key) {
  return page.evaluate((k) => localStorage.getItem(k), key);
}

// The text of the High Scores screen of the menu's level (5, the menu's first): opened from
// a fresh menu (Down twice, Return), once it holds still.
async function shownTable(page) {
  await page.focus('#screen');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  let shown = '';
  for (let i = 0; i < 50; ++i) {
    await sleep(200);
    const now = litText(await canvasPixels(page));
    if (now === shown && now.includes('1')) break;
    shown = now;
  }
  return shown;
}

// Counts every way a page can read a file's contents (Blob and File methods, FileReader,
// a Response made of it): window.fileReads lists the sizes of the files read.
function countFileReads() {
  window.fileReads = [];
  const note = (blob) => window.fileReads.push(blob.size);
  for (const name of ['arrayBuffer', 'text', 'stream', 'bytes', 'slice']) {
    const original = Blob.prototype[name];
    if (!original) continue;
    Blob.prototype[name] = function (...args) { note(this); return original.apply(this, args); };
  }
  for (const name of ['readAsArrayBuffer', 'readAsBinaryString', 'readAsText', 'readAsDataURL']) {
    const original = FileReader.prototype[name];
    FileReader.prototype[name] = function (blob, ...args) { note(blob); return original.call(this, blob, ...args); };
  }
  window.Response = new Proxy(window.Response, {
    construct(target, args) {
      if (args[0] instanceof Blob) note(args[0]);
      return Reflect.construct(target, args);
    },
  });
}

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

test('a record the storage refused waits in the journal beside the table and joins it at the next visit', async () => {
  const context = await web.browser.newContext();
  try {
    // The first visit's storage refuses the table, as a storage all but full refuses a
    // value of its size, and takes anything smaller; a reload finds it taking all again.
    await context.addInitScript((key) => {
      if (sessionStorage.getItem('visited')) return;
      sessionStorage.setItem('visited', '1');
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function(name, value) {
        if (this === window.localStorage && name === key) {
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        }
        return setItem.call(this, name, value);
      };
    }, storageKey);
    const page = await context.newPage();
    const warnings = [];
    page.on('console', (message) => {
      if (message.type() === 'warning' && message.text().startsWith('quobex2:')) warnings.push(message.text());
    });
    await openGame(page, web.server.url);
    await playToRecord(page);
    await typeName(page, 'Eva');
    assert.equal(await storedTable(page), null, 'the storage refused the table');
    // Back to the menu, and Quit: the end of the game keeps the record in the journal.
    await page.keyboard.press('Escape');
    await sleep(300);
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    const journalKey = `${storageKey}.quobex2-journal`;
    for (let i = 0; i < 100 && (await storedText(page, journalKey)) === null; ++i) await sleep(100);
    assert.notEqual(await storedText(page, journalKey), null, 'the journal is stored');
    assert.ok(warnings.some((w) => /kept in hiscores\.quobex2-journal for the next start/.test(w)),
              `the end says where the record waits: ${warnings.join(' | ')}`);

    await page.reload();
    await waitForMenu(page);
    const saved = await storedTableWith(page, 'Eva');
    assert.ok(saved, 'the next visit saved the journal\'s record into the table');
    assert.deepEqual(firstPlaceNames(readTable(saved)), ['Eva']);
    for (let i = 0; i < 100 && (await storedText(page, journalKey)) !== null; ++i) await sleep(100);
    assert.equal(await storedText(page, journalKey), null, 'the journal is gone once the table holds its record');
  } finally {
    await context.close();
  }
});

test('a damaged stored table is kept aside, offered for download, and a new table begins', async () => {
  // Damaged as the storage sees it (not base64 of 1500 bytes) and as only the game's reader
  // sees it (1500 bytes that fail the check); after it, the next record or a loaded file.
  const cases = [
    { damage: 'not base64 of 1500 bytes', value: btoa('not a table'), then: 'record' },
    { damage: '1500 bytes that fail the check', value: randomBytes(1500, 7).toString('base64'), then: 'load' },
  ];
  for (const c of cases) {
    const context = await web.browser.newContext({ acceptDownloads: true });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-web-damaged-'));
    try {
      await plantTable(context, c.value);
      const page = await context.newPage();
      await openGame(page, web.server.url);
      // Start-up's read found it: kept aside at once, and the page says so.
      await page.waitForSelector('#scores-damaged:not([hidden])');
      assert.match(await page.textContent('#notice'), /table is damaged/, c.damage);
      assert.equal(await storedText(page, damagedKey), c.value, c.damage);

      let table;
      if (c.then === 'record') {
        await playToRecord(page);
        await typeName(page, 'Ida');
        table = await storedTableWith(page, 'Ida');
        assert.deepEqual(firstPlaceNames(readTable(table)), ['Ida'], c.damage);
      } else {
        table = desktopTable([{ level: 2, place: 1, name: 'Ida', score: 40 }], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
        fs.writeFileSync(path.join(dir, 'hiscores'), table);
        await page.setInputFiles('#scores-file', path.join(dir, 'hiscores'));
        await page.waitForFunction(() => document.getElementById('notice').textContent === '1 record loaded.');
        assert.deepEqual(await storedTable(page), table, `${c.damage}: the file as it is`);
      }
      assert.equal(await storedText(page, damagedKey), c.value, `${c.damage}: still kept after the new table`);

      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#scores-damaged')]);
      assert.equal(download.suggestedFilename(), 'hiscores-damaged');
      await download.saveAs(path.join(dir, 'downloaded'));
      assert.deepEqual(fs.readFileSync(path.join(dir, 'downloaded')),
        c.value === btoa('not a table') ? Buffer.from('not a table') : Buffer.from(c.value, 'base64'), c.damage);
      // Taken as a file, it is forgotten; the new table stays.
      assert.equal(await storedText(page, damagedKey), null, c.damage);
      assert.ok(await page.isHidden('#scores-damaged'), c.damage);
      await page.reload();
      await waitForMenu(page);
      assert.ok(await page.isHidden('#scores-damaged'), `${c.damage}: after a reload`);
      assert.deepEqual(await storedTable(page), table, c.damage);
    } finally {
      await context.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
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
    assert.equal(await page.textContent('#notice'), '2 records loaded.');
    assert.deepEqual(await storedTable(page), table, 'with no table stored, the file as it is');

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

test('a loaded file that is no table is refused, by its size before it is read, and the table is kept', async () => {
  const context = await web.browser.newContext();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-web-refused-'));
  try {
    const table = desktopTable([{ level: 5, place: 1, name: 'Kept', score: 500 }], [9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9]);
    await plantTable(context, table.toString('base64'));
    await context.addInitScript(countFileReads);
    const page = await context.newPage();
    await openGame(page, web.server.url);
    const random = randomBytes(1500, 1500);
    assert.throws(() => readTable(random), 'the fixture fails the check');
    // 300 MiB, sparse on disk: a page that read it would hold 300 MiB.
    const big = path.join(dir, 'big');
    const fd = fs.openSync(big, 'w');
    fs.ftruncateSync(fd, 300 * 1024 * 1024);
    fs.closeSync(fd);
    const cases = [
      { name: '1500 random bytes', bytes: random, notice: /not a Quobex 2 high score table, or it is damaged; the high scores are unchanged/, read: [1500] },
      { name: 'a file of 300 MiB', file: big, notice: /a hiscores file has 1500 bytes/, read: [] },
      { name: 'an empty file', bytes: Buffer.alloc(0), notice: /a hiscores file has 1500 bytes/, read: [] },
    ];
    for (const c of cases) {
      const file = c.file || path.join(dir, 'chosen');
      if (c.bytes) fs.writeFileSync(file, c.bytes);
      await page.evaluate(() => {
        window.fileReads.length = 0;
        document.getElementById('notice').textContent = '';
      });
      await page.setInputFiles('#scores-file', file);
      await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
      assert.match(await page.textContent('#notice'), c.notice, c.name);
      // The page read the file only when its size was a table's (the valid size's read is
      // counted, so a read of the big one would be too).
      assert.deepEqual(await page.evaluate(() => window.fileReads), c.read, c.name);
      assert.deepEqual(await storedTable(page), table, `${c.name}: the stored table is kept`);
      assert.equal(await storedText(page, damagedKey), null, `${c.name}: nothing damaged was stored`);
    }
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a valid table from elsewhere joins the stored one, and the High Scores screen shows both', async () => {
  const key = [5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55];
  const stored = [{ level: 5, place: 1, name: 'Ann', score: 900 }, { level: 5, place: 2, name: 'Cy', score: 300 },
    { level: 8, place: 1, name: 'Old', score: 70 }];
  const loaded = [{ level: 5, place: 1, name: 'Bo', score: 500 }, { level: 5, place: 2, name: 'Dee', score: 100 },
    { level: 2, place: 1, name: 'New', score: 20 }];
  const joined = [{ level: 5, place: 1, name: 'Ann', score: 900 }, { level: 5, place: 2, name: 'Bo', score: 500 },
    { level: 5, place: 3, name: 'Cy', score: 300 }, { level: 5, place: 4, name: 'Dee', score: 100 },
    { level: 8, place: 1, name: 'Old', score: 70 }, { level: 2, place: 1, name: 'New', score: 20 }];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-web-merge-'));
  // The High Scores screen of a browser whose stored table is `table`, after loading `file`.
  const screenOf = async (table, file) => {
    const context = await web.browser.newContext();
    try {
      await plantTable(context, table.toString('base64'));
      const page = await context.newPage();
      await openGame(page, web.server.url);
      let notice = null, now = null;
      if (file) {
        fs.writeFileSync(path.join(dir, 'hiscores'), file);
        await page.setInputFiles('#scores-file', path.join(dir, 'hiscores'));
        await page.waitForSelector('#notice:not([hidden])');
        notice = await page.textContent('#notice');
        now = await storedTable(page);
        // The same file again brings nothing new.
        await page.evaluate(() => { document.getElementById('notice').textContent = ''; });
        await page.setInputFiles('#scores-file', path.join(dir, 'hiscores'));
        await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
        assert.equal(await page.textContent('#notice'), 'That file holds no record the high score table lacks.');
        assert.deepEqual(await storedTable(page), now, 'a file with nothing new leaves the table as it is');
      }
      return { shown: await shownTable(page), notice, now };
    } finally {
      await context.close();
    }
  };
  try {
    const merged = await screenOf(desktopTable(stored, key), desktopTable(loaded, [1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89]));
    assert.equal(merged.notice, '3 records loaded.');
    const lines = (records) => records.map((r) => `${r.level} ${r.place} ${r.score} ${r.name}`).sort();
    assert.deepEqual(readTable(merged.now).sort(), lines(joined), 'the stored table holds both');
    // The screen: as a browser shows a table stored with every record, not as it showed
    // the stored table alone.
    const expected = await screenOf(desktopTable(joined, key));
    const before = await screenOf(desktopTable(stored, key));
    assert.ok(merged.shown.includes('1'), 'the table shows text');
    // The water moves under the text and bends it a little, differently at each moment, so
    // the screens are told apart by how near they are: the one after the load is nearer the
    // table with every record than the stored table alone, by far more than the water's part.
    const apart = (a, b) => { let n = 0; for (let i = 0; i < a.length; ++i) n += a[i] !== b[i]; return n; };
    const toJoined = apart(merged.shown, expected.shown), toBefore = apart(merged.shown, before.shown);
    assert.ok(2 * toJoined < toBefore,
      `the screen shows the joined table: ${toJoined} pixels off it, ${toBefore} off the stored table alone`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
