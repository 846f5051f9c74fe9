// The game as the platform runs it: start-up, the frame loop with its screen switch, and
// shutdown, as the functions of a platform::Host.
#pragma once

#include <cstdint>
#include <memory>

#include "app/startup.h"
#include "app/window_proc.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "screen/input_mailbox.h"
#include "screen/screen.h"

class Recorder;

// Turns the frame grey in place: g = (78 R + 150 G + 28 B) >> 8 on every pixel.
void greyFrame(uint8_t* frame);

// The frame loop's pace: the water moves one step per backgroundStepMs of elapsed time,
// and after each frame the platform waits for as long as the window's state says.
constexpr int32_t backgroundStepMs = 25;
constexpr uint32_t activeFrameSleepMs = 10;    // the window has the focus
constexpr uint32_t inactiveFrameSleepMs = 20;  // another window has it (the grey picture)
constexpr uint32_t minimisedSleepMs = 50;      // nothing is shown

// Adds elapsed to the carry and returns the number of whole backgroundStepMs steps,
// leaving the remainder in carry.
int backgroundSteps(int32_t& carry, int32_t elapsedMs);

// One frame of the loop at a time, so tests can drive it.
class FrameLoop {
 public:
  FrameLoop(World& world, uint8_t* frame, InputMailbox& mailbox);
  // Starts the clock: the first frame's elapsed time counts from here.
  void begin();
  // Runs one frame (timing, background, update, render, grey, present) and returns how
  // long the platform is to wait before the next (by the window's state as this frame
  // read it); the game never stops a frame loop itself. Work that cannot change the
  // picture is left out: the map is built only after the drops moved, a screen is drawn
  // only when its look, the water or the window's activity changed since the frame was
  // last drawn, the frame is greyed only once and handed to the window only when it
  // differs from the frame last handed over.
  platform::FrameStep runFrame();

  ScreenId active = ScreenId::Menu;
  // What the last frame read of the window and whether it handed its picture over (a
  // recording keeps them).
  bool sawMinimised = false;
  bool sawActive = true;
  bool shown = false;
  // What touches stand for, as last told to the platform: play while a game is played (not
  // paused, not over), text while a name is typed, a pointer everywhere else.
  platform::TouchUse touchUse{};
  uint32_t lastTick = 0;
  int32_t stepCarryMs = 0;
  int32_t elapsedMs = 0;

 private:
  // Updates the active screen and performs a change of screen; true when the frame
  // is to be rendered.
  bool updateScreen();
  // True when the frame holds what rendering the active screen now would draw, before
  // the grey of an inactive window (which runFrame applies to it as to a new drawing).
  bool frameIsCurrent(bool windowIsActive) const;
  // Renders the active screen into the frame and notes what it was drawn from.
  void render();
  // Tells the platform what touches stand for when the screen's state changed that.
  void followTouchUse();

  World& world;
  uint8_t* frame;
  InputMailbox& mailbox;

  // The map follows from the drops alone; mapVersion counts the maps built.
  bool mapStale = true;
  uint32_t mapVersion = 0;
  // What the frame was last drawn from: the screen, the map and the screen's look.
  bool drawn = false;
  ScreenId drawnScreen = ScreenId::Menu;
  uint32_t drawnMap = 0;
  MainMenu::Look drawnMenu{};
  GameState::Look drawnGame{};
  HighScoreTable::Look drawnScores{};
  // The frame was greyed since it was drawn; it was drawn or greyed since it was last
  // handed over (and is handed over only if it came out different: a new look can still
  // give the same picture, as a piece that locks without completing a row).
  bool frameGrey = false;
  bool frameChanged = false;
};

// Everything the host's functions share for one run of the game; runProgram owns it, and
// it outlives platform::runHost.
struct GameSession {
  InputMailbox mailbox;
  std::unique_ptr<uint8_t[]> frame;
  World world;
  std::unique_ptr<FrameLoop> loop;
  Recorder* recorder = nullptr;  // while the session is recorded (not owned)
  InputRoute input;              // the window procedure's way into mailbox
  int startStep = 0;             // the next step of start-up (startUpStep)
};

// The game as a platform runs it, over session: start seeds the generator from the clock,
// makes the frame buffer, starts up and starts the loop's clock (in startUpSteps steps); frame runs
// one frame (each noted by the session's recorder, if any); finish frees the frame buffer and shuts
// down; message is windowProc by the session's input route (into the global inputMailbox:
// runProgram points it at session.mailbox).
platform::Host gameHost(GameSession& session);
