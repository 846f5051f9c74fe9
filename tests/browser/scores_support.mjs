// What the browser tests of the score table share: a game played to a record by keys, a
// name typed as a Czech keyboard types it, the stored table, and the desktop's "hiscores"
// format read by tests/tools/read_hiscores.py (which knows the format without the game's code).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, waitForMenu } from './lib.mjs';

// The game-over sound's resource number (resources/resources.txt).
const gameOverSound = 2509;
const storageKey = 'quobex2/hiscores';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Opens the test page and waits for the game's first frame, the keyboard on the canvas.
export async function openGame(page, url) {
  await page.goto(url);
  await waitForMenu(page);
  await page.focus('#screen');
}

// Starts a game from the menu with Return and drops pieces (Down) until the game-over sound
// is asked for; then Return opens the table's name entry (the arrows cannot skip the end).
export async function playToRecord(page) {
  await page.keyboard.press('Enter');
  const over = await page.evaluate((id) => Module._webTestSound(id), gameOverSound);
  const deadline = Date.now() + 120000;
  while ((await page.evaluate(() => Module._webTestLastSound())) !== over) {
    if (Date.now() > deadline) throw new Error('no game over after two minutes of dropping pieces');
    await page.keyboard.press('ArrowDown');
    await sleep(60);
  }
  await sleep(300);
  await page.keyboard.press('Enter');
  await sleep(300);
}

// Where each character of the names the tests type sits on a Czech keyboard: its
// KeyboardEvent.code and Windows key code; the character itself comes as KeyboardEvent.key.
const czechKeys = {
  ř: ['Digit5', 53], á: ['Digit8', 56], ě: ['Digit2', 50], é: ['Digit0', 48],
};

// Types name as key presses (keydown with the character as its key, then keyup) through
// the browser's input pipeline, then Return to save the entry.
export async function typeName(page, name) {
  const cdp = await page.context().newCDPSession(page);
  for (const ch of name) {
    const upper = ch !== ch.toLowerCase();
    const [code, keyCode] = czechKeys[ch] ||
      (/[a-z]/i.test(ch) ? [`Key${ch.toUpperCase()}`, ch.toUpperCase().charCodeAt(0)] : ['', 0]);
    const event = { key: ch, code, windowsVirtualKeyCode: keyCode, modifiers: upper ? 8 : 0 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: ch, unmodifiedText: ch, ...event });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
    await sleep(50);
  }
  await cdp.detach();
  await page.keyboard.press('Enter');
  await sleep(300);
}

// The table as the page's storage holds it (the base64 of the file's bytes), or null.
export async function storedTable(page) {
  const text = await page.evaluate((key) => localStorage.getItem(key), storageKey);
  return text === null ? null : Buffer.from(text, 'base64');
}

// The stored table once it holds name (the frame that takes the Return saves it), or the
// last one seen after ten seconds.
export async function storedTableWith(page, name) {
  let table = null;
  for (let i = 0; i < 100; ++i) {
    table = await storedTable(page);
    if (table && readTable(table).some((line) => line.split(' ').slice(3).join(' ') === name)) break;
    await sleep(100);
  }
  return table;
}

// The places of a "hiscores" file as read_hiscores.py reads them: "LEVEL PLACE SCORE NAME"
// lines; throws when the file is not a valid table.
export function readTable(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-web-scores-'));
  try {
    const file = path.join(dir, 'hiscores');
    fs.writeFileSync(file, bytes);
    return execFileSync('python3', [path.join(root, 'tests/tools/read_hiscores.py'), file],
      { encoding: 'utf8' }).trim().split('\n').filter((line) => line !== '');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The name in place 1 of some level.
export function firstPlaceNames(lines) {
  return lines.map((line) => line.split(' ')).filter((f) => f[1] === '1').map((f) => f.slice(3).join(' '));
}

// A "hiscores" file as the desktop games write one (the layout read_hiscores.py describes):
// records [{level, place, name, score}], names in code page 1250 (ASCII here).
export function desktopTable(records, key) {
  const mask = [0x51, 0x75, 0x6f, 0x62, 0x65, 0x78, 0x32, 0xa7, 0x3c, 0xe9, 0x14];
  const image = Buffer.alloc(1500);
  for (let i = 0; i < 11; ++i) image[i] = key[i] ^ mask[i];
  for (const r of records) {
    const at = 50 + 29 * (5 * (r.level - 1) + r.place - 1);
    image.write(r.name, at, 'latin1');
    image.writeUInt32LE(r.score, at + 25);
  }
  let words = 0;
  for (let j = 0; j < 1500; j += 4) words ^= image.readUInt32LE(j);
  const check = Buffer.alloc(4);
  check.writeUInt32LE(words >>> 0);
  let every = 0;
  for (const b of image) every ^= b;
  check[0] ^= every;
  check.copy(image, 11);
  for (let i = 50; i < 1500; ++i) image[i] ^= key[(i - 50) % 11];
  return image;
}

export { sleep, storageKey };
