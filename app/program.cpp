#include "app/program.h"

#include <cstdio>
#include <memory>

#include "app/frame_loop.h"
#include "app/recording.h"
#include "app/window_proc.h"
#include "imaging/image.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/scale.h"
#include "resources/resource_ids.h"

namespace {

// The window icon comes from the icon resource, converted to RGBA rows top first.
void setIconFromResource() {
  const platform::Resource icon =
      platform::findResource(resource::windowIcon, platform::ResourceType::Icon);
  if (icon.data == nullptr) return;
  const Image image(icon.data, icon.size);
  const int channels = image.channels();
  if (channels != 3 && channels != 4) return;
  const int w = static_cast<int>(image.width());
  const int h = static_cast<int>(image.height());
  std::unique_ptr<uint8_t[]> rgba(new uint8_t[static_cast<size_t>(w) * h * 4]);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = image.samples() + (static_cast<size_t>(h - 1 - y) * w + x) * channels;
      uint8_t* d = rgba.get() + (static_cast<size_t>(y) * w + x) * 4;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = channels == 4 ? s[3] : 255;
    }
  }
  platform::setWindowIcon(rgba.get(), w, h);
}

// Opens the game's window at scale (0: the desktop's choice), centred on the desktop,
// shrinking a scale too large for the desktop; false, having said why on stderr, when it
// cannot.
bool openWindow(int scale) {
  std::string error;
  if (!platform::initVideo(error)) {
    std::fprintf(stderr, "quobex2: cannot open the game window: %s\n", error.c_str());
    return false;
  }
  const platform::Rect desktop = platform::desktopRect();
  const int desktopWidth = desktop.right - desktop.left;
  const int desktopHeight = desktop.bottom - desktop.top;
  if (scale == 0) {
    scale = platform::autoScale(desktopWidth, desktopHeight);
  } else if (const int fitting = platform::fittingScale(scale, desktopWidth, desktopHeight);
             fitting != scale) {
    // A window larger than the desktop would hide its own close button.
    std::fprintf(stderr,
                 "quobex2: a window at --scale %d does not fit the %dx%d desktop; using %d\n",
                 scale, desktopWidth, desktopHeight, fitting);
    scale = fitting;
  }
  platform::setWindowScale(scale);
  int x = 0, y = 0;
  centredPosition(desktopWidth, desktopHeight, platform::frameWidth * scale,
                  platform::frameHeight * scale, x, y);
  x += desktop.left;
  y += desktop.top;
  if (!platform::createWindow(x, y, platform::frameWidth * scale, platform::frameHeight * scale,
                              error)) {
    std::fprintf(stderr, "quobex2: cannot open the game window: %s\n", error.c_str());
    platform::destroyWindow();
    return false;
  }
  return true;
}

}  // namespace

int runProgram(int scale, Recorder* recorder) {
  if (!openWindow(scale)) return 1;
  setIconFromResource();
  platform::showWindow();

  // The platform decides the threads, the waits and the order (platform/host.h).
  GameSession session;
  inputMailbox = &session.mailbox;
  if (recorder != nullptr) {
    recorder->begin();
    session.recorder = recorder;
    session.input = recorder->inputRoute();
  }
  const int exitCode = platform::runHost(gameHost(session));
  platform::destroyWindow();
  inputMailbox = nullptr;
  if (recorder != nullptr) {
    std::string problem;
    if (!recorder->end(exitCode, problem)) {
      std::fprintf(stderr, "quobex2: %s\n", problem.c_str());
      return 1;
    }
  }
  return exitCode;
}
