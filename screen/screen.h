// What the screens share with the frame loop: the frame buffer's shape and the screen ids.
#pragma once

#include <cstdint>

// The frame every screen draws into: 320x240, 3 bytes a pixel in the order B, G, R,
// rows of 960 bytes, bottom row first (window line y is frame row 239 - y).
constexpr int frameWidth = 320;
constexpr int frameHeight = 240;
constexpr int frameBytes = frameWidth * frameHeight * 3;

// The active screen; every screen's update returns the one to show next.
enum class ScreenId : int32_t { Menu = 0, Game = 1, Scores = 2 };
