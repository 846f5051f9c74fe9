// The game's sounds in the browser: each one, decoded in the page by our own WAVE decoder
// (browsers refuse the game's ADPCM) and handed to Web Audio as an AudioBuffer, holds the
// samples sox decodes from the same file in resources/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, root, testPageDir, waitForMenu, useBrowser } from './lib.mjs';

const web = useBrowser(launch, { server: testPageDir });

// The sounds of resources/resources.txt: number and file.
const sounds = fs.readFileSync(path.join(root, 'resources/resources.txt'), 'utf8').split('\n')
  .map((line) => line.split(/\s+/)).filter((f) => f[1] === 'Sound').map((f) => [Number(f[0]), f[2]]);

// sox's decoding: rate, channels and interleaved 16-bit samples.
function soxDecode(file) {
  const raw = execFileSync('sox', ['-V1', '-D', file, '-t', 'raw', '-e', 'signed-integer', '-b', '16', '-L', '-'],
    { maxBuffer: 64 << 20 });
  const info = (option) => Number(execFileSync('soxi', ['-V1', option, file], { encoding: 'utf8' }).trim());
  return { rate: info('-r'), channels: info('-c'), samples: new Int16Array(raw.buffer, raw.byteOffset, raw.length / 2) };
}

test('every sound of the game decodes in the page to the samples sox decodes', async () => {
  assert.equal(sounds.length, 7);
  const page = await web.browser.newPage();
  try {
    await page.goto(web.server.url);
    await waitForMenu(page);
    for (const [id, file] of sounds) {
      const decoded = await page.evaluate((resource) => {
        const index = Module._webTestSound(resource);
        const sound = index >= 0 && window.quobexAudio.sounds[index];
        if (!sound || !sound.buffer) return null;
        const buffer = sound.buffer;
        const channels = [];
        for (let c = 0; c < buffer.numberOfChannels; ++c) {
          channels.push(Array.from(buffer.getChannelData(c), (v) => Math.round(v * 32768)));
        }
        return { rate: buffer.sampleRate, channels };
      }, id);
      assert.ok(decoded, `${file}: no AudioBuffer`);
      const sox = soxDecode(path.join(root, 'resources', file));
      assert.equal(decoded.rate, sox.rate, file);
      assert.equal(decoded.channels.length, sox.channels, file);
      const frames = sox.samples.length / sox.channels;
      for (let c = 0; c < sox.channels; ++c) {
        assert.equal(decoded.channels[c].length, frames, `${file} channel ${c}: length`);
        let differing = 0;
        for (let f = 0; f < frames; ++f) {
          if (decoded.channels[c][f] !== sox.samples[f * sox.channels + c]) ++differing;
        }
        assert.equal(differing, 0, `${file} channel ${c}: samples that differ from sox's`);
      }
    }
  } finally {
    await page.close();
  }
});

test('sounds play on Web Audio from the first key press, one at a time', async () => {
  const page = await web.browser.newPage();
  try {
    await page.goto(web.server.url);
    await waitForMenu(page);
    await page.focus('#screen');
    assert.equal(await page.evaluate(() => window.quobexAudio.context), null,
      'no audio context before the player does something');
    await page.keyboard.press('Enter');  // a new game
    await page.waitForFunction(() => window.quobexAudio.context !== null);
    // Drop a piece: its landing sound plays through a source of the context.
    const started = await page.evaluate(async () => {
      const audio = window.quobexAudio;
      const seen = [];
      const original = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function(...args) {
        // What the page still had playing when this one started.
        seen.push({ buffer: this.buffer, overlapping: audio.source !== null });
        return original.apply(this, args);
      };
      window.quobexSeen = seen;
      return audio.context.state;
    });
    assert.notEqual(started, 'closed');
    for (let i = 0; i < 40 && (await page.evaluate(() => window.quobexSeen.length)) < 2; ++i) {
      await page.keyboard.press('ArrowDown');
      await new Promise((r) => setTimeout(r, 150));
    }
    const state = await page.evaluate(() => {
      const seen = window.quobexSeen;
      const sounds = window.quobexAudio.sounds;
      return {
        count: seen.length,
        known: seen.every((s) => sounds.some((sound) => sound && sound.buffer === s.buffer)),
        overlapping: seen.filter((s) => s.overlapping).length,
      };
    });
    assert.ok(state.count >= 2, 'two pieces landed with a sound each');
    assert.ok(state.known, 'every source plays one of the decoded sounds');
    assert.equal(state.overlapping, 0, 'each sound started after the one before was stopped');
  } finally {
    await page.close();
  }
});

// A running context renders silence too, at a cost the player's battery pays: the page
// suspends it once nothing has played for a while, and the next sound runs it again.
test('the audio context rests while nothing plays and wakes for the next sound', async () => {
  const page = await web.browser.newPage();
  try {
    await page.goto(web.server.url);
    await waitForMenu(page);
    await page.focus('#screen');
    await page.keyboard.press('Enter');  // a new game
    await page.waitForFunction(() => window.quobexAudio.context?.state === 'running');
    // Nothing plays while the first piece falls: the context is suspended.
    await page.waitForFunction(() => window.quobexAudio.context.state === 'suspended', null,
      { timeout: 15000 });
    // A key no longer wakes it (the page has its gesture): only a sound does. Dropping the
    // piece lands it with a sound, and the context runs that sound.
    await page.evaluate(() => {
      const audio = window.quobexAudio;
      window.quobexStarted = [];
      const original = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function(...args) {
        window.quobexStarted.push(this.context === audio.context);
        return original.apply(this, args);
      };
    });
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.quobexStarted.length > 0, null, { timeout: 15000 });
    assert.ok((await page.evaluate(() => window.quobexStarted)).every(Boolean),
      'the sound plays on the page\'s own context');
    await page.waitForFunction(() => window.quobexAudio.context.state === 'running');
    // And rests again once it is over.
    await page.waitForFunction(() => window.quobexAudio.context.state === 'suspended', null,
      { timeout: 15000 });
  } finally {
    await page.close();
  }
});
