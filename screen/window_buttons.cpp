#include "screen/window_buttons.h"

#include "imaging/compositing.h"
#include "imaging/icons.h"

void drawWindowButtons(uint8_t* pixels, int width, int height) {
  static const Image icon = makeWindowButtonsIcon();
  blendImage(icon, windowButtonsX, windowButtonsY, pixels, width, height, 3, blendScreen);
}
