// The SDL sound layer on a real SDL audio device: SDL's dummy driver, which consumes the
// queue in real time without any sound hardware. While a test reads the queue it holds the
// device's mixing lock, so that nothing is consumed between a play and the reading.
#include <SDL.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/sdl/sdl.h"
#include "tests/scoped_variable.h"
#include "tests/sdl/sound_probe.h"
#include "tests/temp_directory.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

void putTag(Bytes& b, size_t at, const char* tag) { std::memcpy(&b[at], tag, 4); }

// A 16-bit mono PCM WAVE of the given rate and samples (the first warm-up block is one).
Bytes pcmWave(uint32_t rate, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  Bytes b(44 + dataBytes, 0);
  putTag(b, 0, "RIFF");
  put32(b, 4, 36 + dataBytes);
  putTag(b, 8, "WAVE");
  putTag(b, 12, "fmt ");
  put32(b, 16, 16);
  put16(b, 20, 1);
  put16(b, 22, 1);
  put32(b, 24, rate);
  put32(b, 28, rate * 2);
  put16(b, 32, 2);
  put16(b, 34, 16);
  putTag(b, 36, "data");
  put32(b, 40, dataBytes);
  for (size_t i = 0; i < samples.size(); ++i) {
    put16(b, 44 + 2 * i, static_cast<uint16_t>(samples[i]));
  }
  return b;
}

// The start-up's first silent block: 10284 bytes, 10240 of them zero samples at 44100 Hz.
Bytes warmUpPcm() {
  Bytes b = pcmWave(44100, std::vector<int16_t>(5120, 0));
  EXPECT_EQ(b.size(), 10284u);
  return b;
}

// The start-up's second silent block: IMA ADPCM at 22050 Hz, two 512-byte blocks of zeros,
// with its fact chunk after the data.
Bytes warmUpAdpcm() {
  Bytes b(1084, 0);
  putTag(b, 0, "RIFF");
  put32(b, 4, 1076);
  putTag(b, 8, "WAVE");
  putTag(b, 12, "fmt ");
  put32(b, 16, 20);
  put16(b, 20, 0x0011);
  put16(b, 22, 1);
  put32(b, 24, 22050);
  put32(b, 28, 11100);
  put16(b, 32, 512);
  put16(b, 34, 4);
  put16(b, 36, 2);
  put16(b, 38, 1017);
  putTag(b, 40, "data");
  put32(b, 44, 1024);
  putTag(b, 1072, "fact");
  put32(b, 1076, 4);
  put32(b, 1080, 2560);
  return b;
}

// A sound that is heard, as long as the first warm-up block (116 ms): silence would not open
// the device.
Bytes tone() { return pcmWave(44100, std::vector<int16_t>(5120, 1000)); }

// Starts a test from a closed device with the given SDL audio driver chosen.
void freshSound(const char* driver) {
  platform::closeSound();
  setenv("SDL_AUDIODRIVER", driver, 1);
}

// Keeps the device's mixing thread from consuming the queue while it lives.
class OutputHold {
 public:
  OutputHold() : device(sdltest::soundDevice()) { SDL_LockAudioDevice(device); }
  ~OutputHold() { SDL_UnlockAudioDevice(device); }
  OutputHold(const OutputHold&) = delete;
  OutputHold& operator=(const OutputHold&) = delete;

 private:
  SDL_AudioDeviceID device;
};

// Queue bytes of `seconds` of sound in the device format (44100 Hz, 16-bit mono).
double deviceBytes(double seconds) { return seconds * 44100 * 2; }

TEST(SdlSound, SilenceLeavesAClosedDeviceClosedAndEachPlayReplacesTheQueue) {
  freshSound("dummy");
  const Bytes pcm = warmUpPcm();
  const Bytes adpcm = warmUpAdpcm();
  // The start-up's silent blocks would not be heard: they do not open the device.
  platform::playSoundMemory(pcm.data(), pcm.size());
  platform::playSoundMemory(adpcm.data(), adpcm.size());
  EXPECT_EQ(sdltest::soundDevice(), 0u);
  const Bytes heard = tone();
  platform::playSoundMemory(heard.data(), heard.size());
  ASSERT_NE(sdltest::soundDevice(), 0u);

  // Once it is open, silence plays like any sound, cutting off the one before.
  OutputHold hold;
  platform::playSoundMemory(pcm.data(), pcm.size());
  // The device takes this format as it is: the queue holds exactly the data chunk.
  EXPECT_EQ(sdltest::queuedSoundBytes(), 10240u);

  // Two IMA blocks of 1017 samples at 22050 Hz, doubled in rate: the whole of both blocks
  // arrives, with no tail lost to the resampling.
  platform::playSoundMemory(adpcm.data(), adpcm.size());
  EXPECT_NEAR(sdltest::queuedSoundBytes(), 2 * 1017 * 2 * 2, 16);

  platform::playSoundMemory(pcm.data(), pcm.size());
  EXPECT_EQ(sdltest::queuedSoundBytes(), 10240u);
  platform::playSoundMemory(heard.data(), heard.size());
  EXPECT_EQ(sdltest::queuedSoundBytes(), 10240u);

  platform::stopSound();
  EXPECT_EQ(sdltest::queuedSoundBytes(), 0u);
}

TEST(SdlSound, MicrosoftAdpcmDecodes) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  std::string dir = testing::TempDir() + "sdl_sound_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/x.wav";
  const std::string command = "sox -n -e ms-adpcm -r 22050 -c 1 '" + path + "' synth 0.5 sine 440";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream file(path, std::ios::binary);
  const Bytes wave((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  ASSERT_GT(wave.size(), 60u);
  ASSERT_EQ(wave[20] | wave[21] << 8, 2);  // Microsoft ADPCM

  freshSound("dummy");
  platform::stopSound();
  ASSERT_EQ(sdltest::soundDevice(), 0u);
  platform::playSoundMemory(wave.data(), wave.size());
  ASSERT_NE(sdltest::soundDevice(), 0u);
  OutputHold hold;
  platform::playSoundMemory(wave.data(), wave.size());
  // Half a second, give or take the padding of the last ADPCM block.
  EXPECT_NEAR(sdltest::queuedSoundBytes(), deviceBytes(0.5), deviceBytes(0.05));
}

TEST(SdlSound, WaveThatDoesNotDecodeCutsOffAndPlaysNothing) {
  Bytes unknownFormat = warmUpPcm();
  put16(unknownFormat, 20, 0x0055);  // MPEG layer 3, which SDL does not decode
  Bytes noData = warmUpPcm();
  putTag(noData, 36, "junk");
  const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'};
  struct Case {
    const char* name;
    const uint8_t* data;
    size_t size;
  };
  const Case cases[] = {
      {"unknown format", unknownFormat.data(), unknownFormat.size()},
      {"no data chunk", noData.data(), noData.size()},
      {"not a WAVE", text.data(), text.size()},
      {"no block", nullptr, 0},
  };
  freshSound("dummy");
  const Bytes pcm = tone();
  platform::playSoundMemory(pcm.data(), pcm.size());
  ASSERT_NE(sdltest::soundDevice(), 0u);
  OutputHold hold;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::playSoundMemory(pcm.data(), pcm.size());
    ASSERT_GT(sdltest::queuedSoundBytes(), 0u);
    platform::playSoundMemory(c.data, c.size);
    EXPECT_EQ(sdltest::queuedSoundBytes(), 0u);
  }
}

TEST(SdlSound, BlockRewrittenInPlaceIsDecodedAgain) {
  freshSound("dummy");
  Bytes block = pcmWave(44100, std::vector<int16_t>(4410, 1000));
  platform::playSoundMemory(block.data(), block.size());
  ASSERT_NE(sdltest::soundDevice(), 0u);
  OutputHold hold;
  platform::playSoundMemory(block.data(), block.size());
  EXPECT_EQ(sdltest::queuedSoundBytes(), 8820u);
  // Same address and size, but now the samples are meant for half the rate: twice as long.
  put32(block, 24, 22050);
  put32(block, 28, 44100);
  platform::playSoundMemory(block.data(), block.size());
  EXPECT_NEAR(sdltest::queuedSoundBytes(), 2 * 8820, 16);
}

TEST(SdlSound, ResourcesPlayByNumberAndMissingOnesPlayNothing) {
  freshSound("dummy");
  const Bytes pcm = tone();
  platform::playSoundMemory(pcm.data(), pcm.size());
  ASSERT_NE(sdltest::soundDevice(), 0u);
  OutputHold hold;
  // 2501 is a picture and 9999 does not exist: neither is a sound.
  for (int id : {2501, 9999}) {
    SCOPED_TRACE(id);
    platform::playSoundMemory(pcm.data(), pcm.size());
    platform::playSoundResource(id);
    EXPECT_EQ(sdltest::queuedSoundBytes(), 0u);
  }
  for (int id = 2504; id <= 2510; ++id) {
    SCOPED_TRACE(id);
    if (platform::findResource(id, platform::ResourceType::Sound).data == nullptr) continue;
    platform::stopSound();
    platform::playSoundResource(id);
    EXPECT_GT(sdltest::queuedSoundBytes(), deviceBytes(0.1));
  }
}

TEST(SdlSound, WithoutAnAudioDeviceEveryCallReturnsQuietlyAndTheFailureIsKept) {
  struct Case {
    const char* name;
    const char* driver;
    const char* diskFile;
  };
  const Case cases[] = {
      {"unknown driver", "no-such-audio-driver", nullptr},
      {"device that cannot open", "disk", "/nonexistent-directory/quobex-sound.raw"},
  };
  const Bytes pcm = tone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshSound(c.driver);
    if (c.diskFile) setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
    platform::playSoundMemory(pcm.data(), pcm.size());
    platform::playSoundResource(2504);
    platform::stopSound();
    EXPECT_EQ(sdltest::soundDevice(), 0u);
    EXPECT_EQ(sdltest::queuedSoundBytes(), 0u);
    unsetenv("SDL_DISKAUDIOFILE");

    // A working driver now would open, but the failure is remembered: no new attempt.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::playSoundMemory(pcm.data(), pcm.size());
    EXPECT_EQ(sdltest::soundDevice(), 0u);
    // Until the sound layer is closed and starts afresh.
    platform::closeSound();
    platform::playSoundMemory(pcm.data(), pcm.size());
    EXPECT_NE(sdltest::soundDevice(), 0u);
  }
  platform::closeSound();
}

// Waits up to two seconds for the device to be open (or not); true when it came to that.
bool waitForDevice(bool open) {
  for (int i = 0; i < 200; ++i) {
    if ((sdltest::soundDevice() != 0) == open) return true;
    SDL_Delay(10);
  }
  return false;
}

// Sets how long the device may stay silent before it closes, and the default again after.
class SilenceBeforeClosing {
 public:
  explicit SilenceBeforeClosing(std::chrono::milliseconds silence) {
    sdltest::setSilenceBeforeClosing(silence);
  }
  ~SilenceBeforeClosing() { sdltest::setSilenceBeforeClosing(std::chrono::seconds(10)); }
};

TEST(SdlSound, TheDeviceClosesAfterASilenceAndTheNextSoundOpensItAgain) {
  freshSound("dummy");
  const SilenceBeforeClosing silence(std::chrono::milliseconds(300));
  const Bytes pcm = tone();  // 116 ms
  const Bytes second = pcmWave(44100, std::vector<int16_t>(44100, 500));
  platform::playSoundMemory(pcm.data(), pcm.size());
  const uint32_t device = sdltest::soundDevice();
  ASSERT_NE(device, 0u);
  // Sounds closer together than the silence keep it open.
  for (int i = 0; i < 8; ++i) {
    SDL_Delay(100);
    platform::playSoundMemory(pcm.data(), pcm.size());
    ASSERT_EQ(sdltest::soundDevice(), device) << "sound " << i;
  }
  ASSERT_TRUE(waitForDevice(false)) << "the silent device stayed open";
  // The next sound opens it again (at once, or as soon as the close is over) and plays whole.
  platform::playSoundMemory(second.data(), second.size());
  ASSERT_TRUE(waitForDevice(true)) << "the sound did not open the device";
  EXPECT_GT(sdltest::queuedSoundBytes(), deviceBytes(0.8));
  // A sound stopped early lets it close sooner than the sound's own end.
  platform::stopSound();
  EXPECT_TRUE(waitForDevice(false)) << "stopped, the device stayed open";
}

TEST(SdlSound, ASoundWhileTheDeviceClosesPlaysOnceItIsOpenAgainUnlessSilenceCutsItOff) {
  const SilenceBeforeClosing silence(std::chrono::milliseconds(50));
  const Bytes opener = tone();
  const Bytes second = pcmWave(44100, std::vector<int16_t>(44100, 500));
  const Bytes quiet = warmUpPcm();
  for (const bool thenSilence : {false, true}) {
    SCOPED_TRACE(thenSilence ? "then silence" : "alone");
    freshSound("dummy");
    platform::playSoundMemory(opener.data(), opener.size());
    ASSERT_NE(sdltest::soundDevice(), 0u);
    {
      // Holding the device keeps its close from finishing: the sounds come while it closes.
      const OutputHold hold;
      ASSERT_TRUE(waitForDevice(false)) << "the close did not start";
      platform::playSoundMemory(second.data(), second.size());
      if (thenSilence) platform::playSoundMemory(quiet.data(), quiet.size());
      EXPECT_EQ(sdltest::soundDevice(), 0u) << "still closing";
    }
    if (thenSilence) {
      SDL_Delay(200);
      EXPECT_EQ(sdltest::soundDevice(), 0u) << "silence opened the device";
    } else {
      ASSERT_TRUE(waitForDevice(true)) << "the waiting sound did not open the device";
      EXPECT_GT(sdltest::queuedSoundBytes(), deviceBytes(0.5));
    }
  }
}

// Clears, for one test, every setting that tells where sound may be played, and puts them
// back after it.
class NoSoundSettings {
 public:
  NoSoundSettings() {
    for (const char* name : {"SDL_AUDIODRIVER", "AUDIODEV", "PULSE_SERVER", "PIPEWIRE_REMOTE",
                             "ALSA_CONFIG_PATH", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH",
                             "PIPEWIRE_RUNTIME_DIR", "XDG_CONFIG_HOME", "HOME"}) {
      cleared.emplace_back(name, nullptr);
    }
  }

 private:
  std::deque<ScopedVariable> cleared;  // a deque: its elements never move
};

// A fresh folder standing for the system's root, removed with everything in it.
class FakeRoot {
 public:
  FakeRoot() : path(makeTempDirectory("quobex-root-").string()) {}
  ~FakeRoot() { std::filesystem::remove_all(path); }
  FakeRoot(const FakeRoot&) = delete;
  FakeRoot& operator=(const FakeRoot&) = delete;

  // Makes the file at relative (and the folders above it): a socket bound there, as a
  // server's, or an empty regular file.
  void make(const std::string& relative, bool socket) const {
    const std::filesystem::path file = path + "/" + relative;
    std::filesystem::create_directories(file.parent_path());
    if (!socket) {
      std::ofstream(file).put('\n');
      return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(file.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, file.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }

  const std::string path;
};

TEST(SdlSound, SoundIsTriedOnlyWhereSomethingCanPlayIt) {
  enum Kind { Nothing, File, Socket };
  struct Case {
    const char* name;
    Kind kind;
    const char* file;      // made under the fake root
    const char* variable;  // set for the case; "@" in its value stands for the fake root
    const char* value;
    bool expected;
  };
  const std::string uid = std::to_string(getuid());
  const std::string userRuntime = "run/user/" + uid + "/pipewire-0";
  const Case cases[] = {
      {"nothing at all", Nothing, nullptr, nullptr, nullptr, false},
      {"an ALSA playback device", File, "dev/snd/pcmC1D3p", nullptr, nullptr, true},
      {"ALSA capture and control only", File, "dev/snd/pcmC0D0c", nullptr, nullptr, false},
      {"an OSS device", File, "dev/dsp", nullptr, nullptr, true},
      {"the user's PulseAudio", Socket, "rt/pulse/native", "XDG_RUNTIME_DIR", "@/rt", true},
      {"a PulseAudio path that is no socket", File, "rt/pulse/native", "XDG_RUNTIME_DIR", "@/rt",
       false},
      {"PulseAudio's own runtime path", Socket, "pa/native", "PULSE_RUNTIME_PATH", "@/pa", true},
      {"the user's PipeWire", Socket, "rt/pipewire-0", "XDG_RUNTIME_DIR", "@/rt", true},
      {"PipeWire's own runtime folder", Socket, "pw/pipewire-0", "PIPEWIRE_RUNTIME_DIR", "@/pw",
       true},
      {"PipeWire in the user's runtime folder by number", Socket, userRuntime.c_str(), nullptr,
       nullptr, true},
      {"the system's PulseAudio", Socket, "run/pulse/native", nullptr, nullptr, true},
      {"PulseAudio without a runtime folder", Socket, "home/.config/pulse/0a1b-runtime/native",
       "HOME", "@/home", true},
      {"PulseAudio's settings without a server", File, "home/.config/pulse/client.conf", "HOME",
       "@/home", false},
      {"a server elsewhere", Nothing, nullptr, "PULSE_SERVER", "tcp:sound.example:4713", true},
      {"a driver chosen for SDL", Nothing, nullptr, "SDL_AUDIODRIVER", "dummy", true},
      {"ALSA set up for the system", File, "etc/asound.conf", nullptr, nullptr, true},
      {"ALSA set up for the user", File, "home/.asoundrc", "HOME", "@/home", true},
      {"ALSA set up in the user's settings", File, "home/.config/alsa/asoundrc", "HOME", "@/home",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NoSoundSettings settings;
    const FakeRoot root;
    if (c.kind != Nothing) root.make(c.file, c.kind == Socket);
    if (c.variable != nullptr) {
      std::string value = c.value;
      if (value[0] == '@') value = root.path + value.substr(1);
      setenv(c.variable, value.c_str(), 1);
    }
    EXPECT_EQ(platform::soundOutputMayExist(root.path), c.expected);
  }
}

TEST(SdlSound, WithNowhereToPlaySoundSdlsAudioIsNeverStarted) {
  const Bytes pcm = tone();
  const FakeRoot root;
  {
    const NoSoundSettings settings;
    platform::closeSound();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    sdltest::setSoundSystemRoot(root.path);
    // SDL itself would open its dummy driver, chosen here out of the environment's sight.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    platform::playSoundMemory(pcm.data(), pcm.size());
    platform::playSoundResource(2504);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(sdltest::soundDevice(), 0u);
  }
  // The same machine with the driver chosen in the environment plays.
  freshSound("dummy");
  platform::playSoundMemory(pcm.data(), pcm.size());
  EXPECT_NE(sdltest::soundDevice(), 0u);
  sdltest::setSoundSystemRoot("");
  platform::closeSound();
}

}  // namespace
