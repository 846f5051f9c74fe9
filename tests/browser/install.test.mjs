// The page as an app: its manifest and icons, the service worker that keeps it for offline
// play, and a new build served over an old one, which the browser runs whole at the next
// start, never one build's code with another's program. Each test serves a folder of its
// own (a copy of the published page), since the worker and the files outlive a page.
// Run by `node --test tests/browser/` after tools/build-web.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  launch, pageDir, root, serve, waitForMenu, decodePng, useBrowser,
} from './lib.mjs';

const web = useBrowser(launch, {});

// A copy of the published page in a folder of its own, served until the test ends.
async function servedCopy(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-page-'));
  for (const file of fs.readdirSync(pageDir)) {
    if (!file.endsWith('.zip') && fs.statSync(path.join(pageDir, file)).isFile()) {
      fs.copyFileSync(path.join(pageDir, file), path.join(dir, file));
    }
  }
  const server = await serve(dir);
  t.after(() => {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return { dir, server };
}

// Waits until the page's service worker is active and has kept the files.
async function workerActive(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const worker = registration.active;
    if (worker.state !== 'activated') {
      await new Promise((resolve) => worker.addEventListener('statechange', () => {
        if (worker.state === 'activated') resolve();
      }));
    }
  });
}

test('after a first visit the game starts again with no network', async (t) => {
  const { server } = await servedCopy(t);
  const context = await web.browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForMenu(page);
  await workerActive(page);
  // No network at all: the browser offline, and the server gone too.
  await context.setOffline(true);
  server.stop();
  await page.reload();
  await waitForMenu(page);
  // And in a new tab, a page opened from its address, as an installed app starts.
  const again = await context.newPage();
  await again.goto(server.url);
  await waitForMenu(again);
  const shown = await again.evaluate(() => {
    const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
    return pixels.some((v, i) => i % 4 !== 3 && v !== 0);
  });
  assert.ok(shown, 'the canvas is black');
  await context.close();
});

// Notes, in the tab's session, the build of each program that starts: which quobex2.js
// (a mark the new build's carries) and which quobex2.wasm (a custom section of the new one).
function noteBuilds() {
  const note = (result) => {
    const js = window.quobexTestBuild || 'old';
    const section = WebAssembly.Module.customSections(result.module, 'quobex-test-build')[0];
    const wasm = section ? new TextDecoder().decode(section) : 'old';
    const seen = JSON.parse(sessionStorage.getItem('quobexBuilds') || '[]');
    seen.push(`${js} js, ${wasm} wasm`);
    sessionStorage.setItem('quobexBuilds', JSON.stringify(seen));
    return result;
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function(...args) { return original.apply(this, args).then(note); };
  }
}

// A wasm custom section (id 0): name and contents, which the program never reads.
function customSection(name, text) {
  const body = Buffer.concat([Buffer.from([name.length]), Buffer.from(name), Buffer.from(text)]);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

// A new build put on the server while a player has the old one: the start that finds it
// runs the old build whole, from the kept files, while the new one is fetched whole and
// takes over; the start after that runs the new build whole. (Chromium looks for a new
// worker a few seconds after a start, when the worker is idle: a player who starts again
// sooner gets the old build whole once more, and the new one after a start that lasted.)
test('a new build served over an old one runs whole at the next start', async (t) => {
  const { dir, server } = await servedCopy(t);
  const context = await web.browser.newContext();
  await context.addInitScript(noteBuilds);
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForMenu(page);
  await workerActive(page);
  const oldVersion = await page.evaluate(() =>
    document.querySelector('script[src^="quobex2.js"]').getAttribute('src').split('v=')[1]);

  // The new build: other code and another program, its page written by the build's own step.
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'quobex-next-'));
  t.after(() => fs.rmSync(next, { recursive: true, force: true }));
  for (const file of fs.readdirSync(dir)) fs.copyFileSync(path.join(dir, file), path.join(next, file));
  fs.appendFileSync(path.join(next, 'quobex2.js'), "\nwindow.quobexTestBuild = 'new';\n");
  fs.appendFileSync(path.join(next, 'quobex2.wasm'), customSection('quobex-test-build', 'new'));
  execFileSync('cmake', [`-DDIR=${next}`, `-DSOURCE=${path.join(root, 'platform/web')}`,
    `-DICONS=${next}`, '-P', path.join(root, 'cmake/WebPage.cmake')]);
  // Put in place over the old files, the program first, as a careless upload might.
  for (const file of ['quobex2.wasm', 'quobex2.js', 'service-worker.js', 'index.html']) {
    fs.copyFileSync(path.join(next, file), path.join(dir, file));
  }
  const newVersion = fs.readFileSync(path.join(next, 'index.html'), 'utf8').match(/quobex2\.js\?v=(\w+)/)[1];
  assert.notEqual(newVersion, oldVersion);

  await page.reload();
  await waitForMenu(page);
  // The new version took over, and the old one's files are gone.
  let kept;
  for (const end = Date.now() + 30000; !(kept?.length === 1 && kept[0] === `quobex2-${newVersion}`);
    await page.waitForTimeout(100)) {
    assert.ok(Date.now() < end, `the new version never took over: ${kept}`);
    kept = await page.evaluate(() => caches.keys());
  }
  await page.reload();
  await waitForMenu(page);
  // Each start whole and at once: no start over, no start of one build's code with the
  // other's program.
  const builds = await page.evaluate(() => JSON.parse(sessionStorage.getItem('quobexBuilds')));
  assert.deepEqual(builds, ['old js, old wasm', 'old js, old wasm', 'new js, new wasm']);
  assert.equal(await page.evaluate(() => window.quobexTestBuild), 'new');

  // A page of the old build asks for nothing the new worker would give it.
  const refused = await page.evaluate(async (old) => {
    try {
      await fetch(`quobex2.wasm?v=${old}`);
      return false;
    } catch {
      return true;
    }
  }, oldVersion);
  assert.ok(refused, 'the new worker served the new program to an old page');
  await context.close();
});

test('the manifest is valid and its icons are the game\'s, at their sizes', async (t) => {
  const { server } = await servedCopy(t);
  const context = await web.browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForMenu(page);
  // As the browser reads it.
  const session = await context.newCDPSession(page);
  const { errors, data } = await session.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.name, 'Quobex 2');
  assert.ok(manifest.short_name && manifest.short_name.length <= 12);
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.scope, './');
  assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  await workerActive(page);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  // A test browser's profile is a private one, which never installs; nothing else stops it.
  assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);

  // The game's 48-pixel icon, each pixel made a square of whole pixels.
  const art = decodePng(fs.readFileSync(path.join(root, 'resources/icon.png')));
  const icons = [...manifest.icons.map((icon) => ({ ...icon })),
    { src: await page.evaluate(() => document.querySelector('link[rel="apple-touch-icon"]').getAttribute('href')),
      sizes: '180x180', purpose: 'apple' }];
  assert.deepEqual(icons.filter((i) => i.purpose === 'any').map((i) => i.sizes).sort(), ['192x192', '512x512']);
  assert.ok(icons.some((i) => i.purpose === 'maskable'));
  for (const icon of icons) {
    const response = await fetch(new URL(icon.src, server.url));
    assert.equal(response.status, 200, icon.src);
    const png = decodePng(Buffer.from(await response.arrayBuffer()));
    const size = Number(icon.sizes.split('x')[0]);
    assert.deepEqual([png.width, png.height], [size, size], icon.src);
    const opaque = icon.purpose !== 'any';
    // The picture's factor and place, as the largest whole enlargement that fits; an
    // opaque icon keeps the maskable safe circle (80 % across) clear for its whole picture.
    const factor = icon.purpose === 'maskable' ? Math.floor(0.8 * size / Math.SQRT2 / 48)
      : Math.floor(size / 48);
    const margin = (size - 48 * factor) / 2;
    const background = [png.rgba[0], png.rgba[1], png.rgba[2], png.rgba[3]];
    let wrong = 0;
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        const at = 4 * (y * size + x);
        const pixel = [...png.rgba.subarray(at, at + 4)];
        const inside = x >= margin && y >= margin && x < size - margin && y < size - margin;
        let want = background;
        if (inside) {
          const a = 4 * (Math.floor((y - margin) / factor) * 48 + Math.floor((x - margin) / factor));
          want = [...art.rgba.subarray(a, a + 4)];
          if (opaque) {
            want = [0, 1, 2].map((c) => Math.floor((want[c] * want[3] + background[c] * (255 - want[3]) + 127) / 255))
              .concat(255);
          }
        }
        if (pixel.some((v, c) => v !== want[c])) ++wrong;
      }
    }
    assert.equal(wrong, 0, `${icon.src}: ${wrong} pixels are not the game's icon's`);
    if (opaque) assert.equal(background[3], 255, `${icon.src} is not opaque`);
    else assert.equal(background[3], 0, `${icon.src} has no clear margin`);
  }
  await context.close();
});
