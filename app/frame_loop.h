// The game thread: start-up, the frame loop with its screen switch, and shutdown.
#pragma once

#include <cstdint>

#include "app/startup.h"
#include "screen/input_mailbox.h"
#include "screen/screen.h"

// Turns the frame grey in place: g = (78 R + 150 G + 28 B) >> 8 on every pixel.
void greyFrame(uint8_t* frame);

// Adds elapsed to the carry and returns the number of whole 25 ms background steps,
// leaving the remainder in carry.
int backgroundSteps(int32_t& carry, int32_t elapsedMs);

// One frame of the loop at a time, so tests can drive it.
class FrameLoop {
 public:
  FrameLoop(World& world, uint8_t* frame, InputMailbox& mailbox);
  // Starts the clock: the first frame's elapsed time counts from here.
  void begin();
  // Runs one frame (timing, background, update, render, grey, present, sleep) and
  // returns true when the quit flag was seen at its end.
  bool runFrame();

  ScreenId active = ScreenId::Menu;
  uint32_t lastTick = 0;
  int32_t stepCarryMs = 0;
  int32_t elapsedMs = 0;

 private:
  // Updates the active screen and performs a change of screen; true when the frame
  // is to be rendered.
  bool updateScreen();

  World& world;
  uint8_t* frame;
  InputMailbox& mailbox;
};

// The game thread's body: seeds the generator, makes the frame buffer, starts up, runs
// frames until the window thread asks it to stop, and shuts down.
void gameThread();
