// What the screens share with the frame loop: the screen ids. (The frame they draw into
// is platform::frameWidth by platform::frameHeight, beside platform::present.)
#pragma once

#include <cstdint>

// The active screen; every screen's update returns the one to show next.
enum class ScreenId : int32_t { Menu = 0, Game = 1, Scores = 2 };
