#include "platform/scale.h"

#include <algorithm>

#include "platform/platform.h"

namespace platform {

int fittingScale(int scale, int desktopWidth, int desktopHeight) {
  if (desktopWidth <= 0 || desktopHeight <= 0) return scale;
  while (scale > minScale &&
         (frameWidth * scale > desktopWidth || frameHeight * scale > desktopHeight))
    --scale;
  return scale;
}

int autoScale(int desktopWidth, int desktopHeight) {
  // A window of about half the screen's height is as large as a player reads comfortably
  // without it covering the desktop; whole factors keep every game pixel a sharp square.
  const int share = desktopHeight * 45 / (100 * frameHeight);
  return fittingScale(std::clamp(share, minScale, maxScale), desktopWidth, desktopHeight);
}

}  // namespace platform
