// Sound in the browser, on Web Audio: one sound at a time, a new one cutting off the one
// playing, as on the desktop. The browsers' own decoders do not all take the game's
// sounds (Chromium refuses ADPCM), so each WAVE is decoded once, the first time it is
// played, by our decoder (platform/web/wave.h) and handed to the page as an AudioBuffer;
// later plays only start a new source on it.
//
// Browsers start an AudioContext suspended until the player does something on the page,
// so the context is made (or resumed) by the first key press, click or touch; a sound
// played before that is not heard (the start-up's silent warm-up sounds are the only ones
// due then).
//
// A running context renders all the time, silence too: in a game that plays a sound every
// few seconds, the browser's audio threads would cost about a sixth of what the whole page
// costs. So the page suspends the context once no sound has played for a while and resumes
// it with the next sound, which the context then starts as soon as it runs again.
// Implements: playSoundMemory, playSoundResource, stopSound.
// Lacks: volume control.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/web/wave.h"

namespace platform {
namespace {

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// The page's side (window.quobexAudio): the decoded sounds as AudioBuffers (or their
// samples, where the browser cannot make a buffer without a context), the context made
// on the first gesture, the source playing, and the timer that suspends the context
// after a quiet spell (quiet() starts it, playing a sound cancels it).
EM_JS(void, installAudio, (), {
  if (window.quobexAudio) return;
  var audio = window.quobexAudio = {sounds: [], context: null, source: null, quietTimer: 0,
                                    unlocked: false};
  // Long enough that the sounds of a busy game (pieces landing every second or two, rows
  // clearing) find the context running.
  var quietMs = 3000;
  var Context = window.AudioContext || window.webkitAudioContext;
  audio.quiet = function() {
    clearTimeout(audio.quietTimer);
    audio.quietTimer = setTimeout(function() {
      audio.quietTimer = 0;
      if (audio.source || !audio.context || audio.context.state !== "running") return;
      audio.context.suspend().catch(function() {});
    }, quietMs);
  };
  audio.wake = function() {
    clearTimeout(audio.quietTimer);
    audio.quietTimer = 0;
    if (audio.context.state === "suspended") audio.context.resume().catch(function() {});
  };
  // The browser lets a context run only from a gesture: the first one makes it, and any
  // later one until it has run once (a gesture the browser did not count). A context the
  // page suspended itself may resume without one.
  function unlock() {
    if (!Context || audio.unlocked) return;
    try {
      if (!audio.context) {
        audio.context = new Context();
        audio.context.addEventListener("statechange", function() {
          if (audio.context.state === "running") audio.unlocked = true;
        });
      }
      if (audio.context.state === "running") {
        audio.unlocked = true;
      } else if (audio.context.state === "suspended") {
        audio.context.resume().catch(function() {});
      }
      if (!audio.source) audio.quiet();
    } catch (e) {
      Context = null;
    }
  }
  ["keydown", "mousedown", "pointerdown", "touchstart"].forEach(function(type) {
    window.addEventListener(type, unlock, true);
  });
});

// Hands a decoded sound to the page as sound number index: frames sample frames of
// channels interleaved 16-bit samples at rate.
EM_JS(void, storeSound, (int index, const int16_t* samples, int frames, int channels, int rate), {
  var data = [];
  for (var c = 0; c < channels; ++c) {
    var channel = new Float32Array(frames);
    for (var f = 0, at = (samples >> 1) + c; f < frames; ++f, at += channels) {
      channel[f] = HEAP16[at] / 32768;
    }
    data.push(channel);
  }
  var sound = {data: data, rate: rate, frames: frames, buffer: null};
  try {
    sound.buffer = new AudioBuffer({length: Math.max(1, frames), numberOfChannels: channels,
                                    sampleRate: rate});
    data.forEach(function(channel, c) { sound.buffer.copyToChannel(channel, c); });
  } catch (e) {
    sound.buffer = null;
  }
  window.quobexAudio.sounds[index] = sound;
});

EM_JS(void, stopPlaying, (), {
  var audio = window.quobexAudio;
  if (!audio || !audio.source) return;
  try {
    audio.source.stop();
  } catch (e) {
  }
  audio.source.disconnect();
  audio.source = null;
  audio.quiet();
});

// Starts sound number index, cutting off the one playing; nothing before the first gesture.
EM_JS(void, startPlaying, (int index), {
  var audio = window.quobexAudio;
  var sound = audio.sounds[index];
  var context = audio.context;
  if (!sound || !context || context.state === "closed") return;
  try {
    if (!sound.buffer) {
      sound.buffer = context.createBuffer(sound.data.length, Math.max(1, sound.frames), sound.rate);
      sound.data.forEach(function(channel, c) { sound.buffer.getChannelData(c).set(channel); });
    }
    var source = context.createBufferSource();
    source.buffer = sound.buffer;
    source.connect(context.destination);
    source.onended = function() {
      if (audio.source !== source) return;
      audio.source = null;
      audio.quiet();
    };
    audio.wake();
    source.start();
    audio.source = source;
  } catch (e) {
  }
});
// clang-format on

// A WAVE image the page has as a sound: where its bytes are, and what it became.
struct Known {
  const uint8_t* wave;
  size_t size;
  bool playable;  // decoded to at least one sample that is not silence
};

// Every image seen, index = the page's sound number. The game plays nine (seven resources,
// two warm-ups); a caller that made new images without end would stop being remembered
// past this many, and such an image is decoded again each time into the last number.
constexpr size_t knownLimit = 64;
std::vector<Known>& known() {
  static std::vector<Known> images;
  return images;
}

// The page's number of a sound, decoding and storing it the first time.
size_t soundIndex(const uint8_t* wave, size_t size) {
  std::vector<Known>& images = known();
  if (images.empty()) installAudio();
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].wave == wave && images[i].size == size) return i;
  }
  const size_t index = std::min(images.size(), knownLimit - 1);
  DecodedWave decoded;
  const bool ok = decodeWave(wave, size, decoded) && decoded.frames() > 0;
  const bool playable = ok && std::any_of(decoded.samples.begin(), decoded.samples.end(),
                                          [](int16_t s) { return s != 0; });
  if (ok) {
    storeSound(static_cast<int>(index), decoded.samples.data(), static_cast<int>(decoded.frames()),
               decoded.channels, static_cast<int>(decoded.rate));
  }
  const Known entry{wave, size, playable};
  if (index < images.size()) {
    images[index] = entry;
  } else {
    images.push_back(entry);
  }
  return index;
}

}  // namespace

#if defined(QUOBEX_WEB_TEST_HOOKS)
namespace {
// The test page's record of the last sound the game asked for (its page number).
int lastAskedFor = -1;
}  // namespace
#endif

void playSoundMemory(const uint8_t* wave, size_t size) {
  stopPlaying();
  if (wave == nullptr || size == 0) return;
  const size_t index = soundIndex(wave, size);
#if defined(QUOBEX_WEB_TEST_HOOKS)
  lastAskedFor = static_cast<int>(index);
#endif
  // Silence (the warm-ups) and what does not decode only cut off the sound before.
  if (known()[index].playable) startPlaying(static_cast<int>(index));
}

void playSoundResource(int id) {
  const Resource sound = findResource(id, ResourceType::Sound);
  if (sound.data == nullptr) {
    stopPlaying();
    return;
  }
  playSoundMemory(sound.data, sound.size);
}

void stopSound() { stopPlaying(); }

}  // namespace platform

#if defined(QUOBEX_WEB_TEST_HOOKS)
extern "C" {
// The test page's way to a resource's sound as the game would play it: decodes and stores
// it like a first play (without playing) and answers its number in window.quobexAudio.sounds,
// or -1 when there is no such sound.
EMSCRIPTEN_KEEPALIVE int webTestSound(int id) {
  const platform::Resource sound = platform::findResource(id, platform::ResourceType::Sound);
  if (sound.data == nullptr) return -1;
  return static_cast<int>(platform::soundIndex(sound.data, sound.size));
}
// The number (as webTestSound answers it) of the last sound the game asked to play; -1
// before the first. The tests see the game end by its game-over sound.
EMSCRIPTEN_KEEPALIVE int webTestLastSound() { return platform::lastAskedFor; }
}
#endif
