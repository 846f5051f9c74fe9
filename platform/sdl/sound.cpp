// The SDL platform's sound: one audio device in queue mode. Each WAVE is decoded and
// converted to the device's format once; playing it clears the queue and queues the
// converted samples, so a new sound cuts off the one still playing.
// Implements: playSoundMemory, playSoundResource, stopSound, and closeSound for
//   destroyWindow; WAVE in PCM, IMA ADPCM and Microsoft ADPCM (what SDL decodes).
// Lacks: more than one sound at a time (the game plays one), volume control.
//
// An open device plays silence when it has nothing else: SDL's mixing thread wakes hundreds
// of times a second and the desktop's sound server mixes the stream, together several
// times what the game itself costs at rest. So the device is closed once it has been
// silent for a while (on a thread of its own, since closing waits for the output to
// drain) and opened again by the next sound, which takes a few milliseconds. A sound that is
// all silence does not open it: nothing would be heard, and on a machine without a sound
// server the attempt alone leaves a megabyte of memory behind. Nor does any sound on a
// machine with no sound card, no sound server and no setting naming one
// (soundOutputMayExist): the game is silent there without trying. The device always takes one
// fixed format, so sounds are decoded without it and what was decoded stays valid.
#include <SDL.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/sdl/sdl.h"
#include "resources/resource_ids.h"

namespace platform {
namespace {

// Memory blocks remembered at most; the game plays two. Past this the cache starts over.
constexpr size_t memoryCacheLimit = 16;

// The device format every sound is converted to once: the device is opened allowing no
// changes, so SDL converts to whatever the hardware takes and the device takes this as it is.
SDL_AudioSpec deviceFormat() {
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  wanted.callback = nullptr;  // queue mode
  return wanted;
}

// Bytes of one sample frame (every channel) in an SDL audio format.
uint32_t sampleFrameBytes(SDL_AudioFormat format, uint8_t channels) {
  return SDL_AUDIO_BITSIZE(format) / 8 * channels;
}

// Decodes a RIFF WAVE image (PCM, IMA ADPCM, Microsoft ADPCM) and converts it to the
// device's format; empty when it does not decode or convert.
Samples decode(const uint8_t* wave, size_t size) {
  const SDL_AudioSpec device = deviceFormat();
  if (wave == nullptr || size == 0 || size > INT_MAX) return {};
  SDL_RWops* source = SDL_RWFromConstMem(wave, static_cast<int>(size));
  if (source == nullptr) return {};
  SDL_AudioSpec decodedFormat{};
  Uint8* decoded = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &decodedFormat, &decoded, &length) == nullptr) return {};
  // The converter works on whole sample frames.
  length -= length % sampleFrameBytes(decodedFormat.format, decodedFormat.channels);

  Samples out;
  SDL_AudioCVT cvt;
  const int needed = SDL_BuildAudioCVT(&cvt, decodedFormat.format, decodedFormat.channels,
                                       decodedFormat.freq, device.format, device.channels,
                                       device.freq);
  if (needed == 0) {
    out.assign(decoded, decoded + length);
  } else if (needed > 0) {
    out.resize(static_cast<size_t>(length) * cvt.len_mult);
    std::memcpy(out.data(), decoded, length);
    cvt.buf = out.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) == 0) {
      out.resize(static_cast<size_t>(cvt.len_cvt));
    } else {
      out.clear();
    }
  }
  SDL_FreeWAV(decoded);
  out.resize(out.size() - out.size() % sampleFrameBytes(device.format, device.channels));
  out.shrink_to_fit();
  return out;
}

// The converted samples of a resource, decoded on first use and kept.
const Samples& resourceSamples(SoundState& s, int id) {
  auto found = s.resources.find(id);
  if (found != s.resources.end()) return found->second;
  const Resource resource = findResource(id, ResourceType::Sound);
  return s.resources.emplace(id, decode(resource.data, resource.size)).first->second;
}

// The converted samples of a memory block, decoded on first use and kept while the block
// holds the same bytes.
const Samples& memorySamples(SoundState& s, const uint8_t* wave, size_t size) {
  if (wave == nullptr) size = 0;
  const auto key = std::make_pair(wave, size);
  auto found = s.blocks.find(key);
  if (found != s.blocks.end() &&
      (size == 0 || std::memcmp(found->second.wave.data(), wave, size) == 0)) {
    return found->second.samples;
  }
  if (found == s.blocks.end() && s.blocks.size() >= memoryCacheLimit) s.blocks.clear();
  MemorySound& entry = s.blocks[key];
  entry.wave.assign(wave, wave + size);
  entry.samples = decode(wave, size);
  return entry.samples;
}

// The value of an environment variable; "" when it is not set.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Whether path is a socket that a server may be listening on.
bool isSocket(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Whether anything (a file, a folder, a device) is at path.
bool exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// Whether some entry of folder passes test, given the entry's name.
template <typename Test>
bool anyEntry(const std::string& folder, Test test) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (test(std::string_view(entry->d_name))) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Opens the device with the subsystem already started; true when it opened.
bool openDevice(SoundState& s) {
  const SDL_AudioSpec wanted = deviceFormat();
  s.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (s.device == 0) return false;
  s.state = DeviceState::Open;
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

void closeWhenSilent(SoundState& s);

// Opens the device on the first call and again after it was closed; true while it is open
// or closing (a sound then waits for it). Starts SDL's audio subsystem on the calling
// thread (the game thread).
bool ensureDevice(SoundState& s) {
  switch (s.state) {
    case DeviceState::Open:
    case DeviceState::Closing: return true;
    case DeviceState::Unavailable: return false;
    case DeviceState::Closed:
      if (openDevice(s)) return true;
      s.state = DeviceState::Unavailable;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    case DeviceState::Untried: break;
  }
  s.state = DeviceState::Unavailable;
  if (!soundOutputMayExist(s.systemRoot)) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (!openDevice(s)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // Every sound resource is decoded as soon as the device opens, so that the first landing
  // or line sound does not pay for its decoding in the middle of a frame.
  for (const int id : resource::sounds) resourceSamples(s, id);
  if (!s.closer.joinable()) s.closer = std::thread(closeWhenSilent, std::ref(s));
  return true;
}

// Cuts off what is playing and starts the given samples (none: silence); the device falls
// silent when they end.
void play(SoundState& s, const Samples& samples) {
  if (s.state == DeviceState::Closing) {
    s.pending = &samples;
    return;
  }
  SDL_ClearQueuedAudio(s.device);
  if (!samples.empty()) {
    SDL_QueueAudio(s.device, samples.data(), static_cast<Uint32>(samples.size()));
  }
  const SDL_AudioSpec format = deviceFormat();
  const auto bytesPerSecond =
      static_cast<int64_t>(format.freq) * sampleFrameBytes(format.format, format.channels);
  s.silentFrom = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(samples.size()) *
                                                          1000 / bytesPerSecond);
  s.changed.notify_all();
}

// The closer thread's body: closes the device once it has been silent long enough, and
// opens it again at once if a sound came while it closed.
void closeWhenSilent(SoundState& s) {
  std::unique_lock g(s.lock);
  while (!s.stopping) {
    if (s.state != DeviceState::Open) {
      s.changed.wait(g);
      continue;
    }
    const Clock::time_point closeAt = s.silentFrom + s.silenceBeforeClosing;
    if (Clock::now() < closeAt) {
      s.changed.wait_until(g, closeAt);
      continue;
    }
    const SDL_AudioDeviceID device = s.device;
    s.state = DeviceState::Closing;
    s.device = 0;
    g.unlock();
    SDL_CloseAudioDevice(device);
    g.lock();
    s.state = DeviceState::Closed;
    if (s.pending != nullptr) {
      const Samples& samples = *s.pending;
      s.pending = nullptr;
      if (ensureDevice(s)) play(s, samples);
    }
  }
}

// Whether the samples would be heard: silence is all zero in the device's signed format.
bool audible(const Samples& samples) {
  return std::any_of(samples.begin(), samples.end(), [](uint8_t b) { return b != 0; });
}

// Plays decoded samples, opening the device for them if they would be heard. Silence cuts
// off what plays or waits to play, like any sound, but leaves a device that is not open
// closed.
void start(SoundState& s, const Samples& samples) {
  if (s.state != DeviceState::Open && !audible(samples)) {
    s.pending = nullptr;
    return;
  }
  if (ensureDevice(s)) play(s, samples);
}

}  // namespace

SoundState& sound() {
  static SoundState s;
  return s;
}

bool soundOutputMayExist(const std::string& root) {
  // Settings that name a driver, a server or a device, which may be anywhere.
  for (const char* name :
       {"SDL_AUDIODRIVER", "AUDIODEV", "PULSE_SERVER", "PIPEWIRE_REMOTE", "ALSA_CONFIG_PATH"}) {
    if (!environment(name).empty()) return true;
  }
  // A sound card: one of ALSA's playback devices ("pcmC0D0p": card 0, device 0, playback),
  // or OSS's device.
  const auto alsaPlayback = [](std::string_view name) {
    return name.size() > 4 && name.substr(0, 4) == "pcmC" && name.back() == 'p';
  };
  if (anyEntry(root + "/dev/snd", alsaPlayback) || exists(root + "/dev/dsp")) return true;

  // A sound server of the user's (PipeWire, PulseAudio) or of the whole system (PulseAudio),
  // where their clients look for it.
  const std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  std::string runtime = environment("XDG_RUNTIME_DIR");
  if (runtime.empty()) runtime = root + "/run/user/" + std::to_string(getuid());
  std::string pulse = environment("PULSE_RUNTIME_PATH");
  if (pulse.empty()) pulse = runtime + "/pulse";
  std::string pipeWire = environment("PIPEWIRE_RUNTIME_DIR");
  if (pipeWire.empty()) pipeWire = runtime;
  // Without XDG_RUNTIME_DIR, PulseAudio keeps its socket under the user's settings, in a
  // folder named after the machine ("<machine id>-runtime").
  const auto pulseOfMachine = [&config](std::string_view name) {
    return name.ends_with("-runtime") &&
           isSocket(config + "/pulse/" + std::string(name) + "/native");
  };
  if (isSocket(pulse + "/native") || isSocket(pipeWire + "/pipewire-0") ||
      isSocket(root + "/run/pulse/native") ||
      (!config.empty() && anyEntry(config + "/pulse", pulseOfMachine))) {
    return true;
  }

  // ALSA set up by hand, which may send the sound anywhere (a network, a Bluetooth device).
  return exists(root + "/etc/asound.conf") || (!home.empty() && exists(home + "/.asoundrc")) ||
         (!config.empty() && exists(config + "/alsa/asoundrc"));
}

void playSoundMemory(const uint8_t* wave, size_t size) {
  SoundState& s = sound();
  std::lock_guard g(s.lock);
  if (s.state == DeviceState::Unavailable) return;
  start(s, memorySamples(s, wave, size));
}

void playSoundResource(int id) {
  SoundState& s = sound();
  std::lock_guard g(s.lock);
  if (s.state == DeviceState::Unavailable) return;
  start(s, resourceSamples(s, id));
}

void stopSound() {
  SoundState& s = sound();
  std::lock_guard g(s.lock);
  // A device that is not open has nothing to stop; do not open it for that.
  if (s.state == DeviceState::Open) play(s, Samples{});
  s.pending = nullptr;
}

void closeSound() {
  SoundState& s = sound();
  s.stopCloser();
  std::lock_guard g(s.lock);
  if (s.state == DeviceState::Open) SDL_CloseAudioDevice(s.device);
  if (s.state == DeviceState::Open || s.state == DeviceState::Closed) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.state = DeviceState::Untried;
  s.pending = nullptr;
  s.device = 0;
  s.resources.clear();
  s.blocks.clear();
}

}  // namespace platform
