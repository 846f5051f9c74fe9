// The game's clock: every reading of the time the game makes (the frame loop's, the menu's
// timer, the seed) goes through gameTicks, so that a recording can note each reading and
// a replay can hand the same readings back in the same order.
#pragma once

#include <cstdint>

// platform::tickCount, or in a replay the next recorded reading; seen by the observer,
// if one is set. Called on the thread that runs the frames.
uint32_t gameTicks();

// Hands every reading to observe(context, ticks) on the reading thread; null stops it.
// Set by a recording before the game starts and cleared after it ended.
void observeGameTicks(void (*observe)(void* context, uint32_t ticks), void* context);

// Takes the readings from next(context) instead of the platform's clock; null goes back
// to the clock. Set by a replay around the game it runs.
void replayGameTicks(uint32_t (*next)(void* context), void* context);
