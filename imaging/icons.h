// The small anti-aliased one-channel icons the screens blend into the frame (with
// imaging/compositing.h's blendImage): the menu's level arrows and the window's own buttons.
#pragma once

#include "imaging/image.h"

// Small anti-aliased one-channel icons; the screens keep them for the whole run.
Image makeRightArrowIcon();     // 10x11
Image makeLeftArrowIcon();      // 10x11
Image makeUpDownArrowIcon();    // 11x20
Image makeWindowButtonsIcon();  // 22x10, minimise box and close box
