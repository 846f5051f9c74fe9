// The window's own minimise and close buttons at the top right of every screen: where the
// screens draw them and where the window procedure takes presses on them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The buttons' icon (imaging's makeWindowButtonsIcon) has its lower-left corner here, in
// frame coordinates (y up from the bottom row).
constexpr int windowButtonsX = 296;
constexpr int windowButtonsY = 228;
// Each button is a square of this side; the close button lies 12 pixels right of the
// minimise button, which starts at windowButtonsX.
constexpr int windowButtonSize = 10;
constexpr int minimiseButtonX = windowButtonsX;
constexpr int closeButtonX = windowButtonsX + 12;
// The buttons' top line in window coordinates (y down), where the mouse is read.
constexpr int windowButtonsTop = platform::frameHeight - windowButtonsY - windowButtonSize;

// Draws the buttons over a screen's frame (width x height, B, G, R). Called by every
// screen's render on the game thread; the icon is made on the first call and kept.
void drawWindowButtons(uint8_t* pixels, int width, int height);
