// What the browser tests reach in the test page (quobex2_test, never the published page):
// a clock that stands still between frames and moves by each frame's wait, as the headless
// platform's does, and the first frames presented, for comparing them with the headless
// platform's. Compiled in only with QUOBEX_WEB_TEST_HOOKS.
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace platform::web::testhooks {

// True when the page's address asked for the test clock (?clock=N), which then starts at N.
bool clockInUse();
// The test clock's reading; tickCount returns it when clockInUse.
uint32_t clock();
// Moves the test clock on by ms (the wait a frame asked for, or a start-up step's none).
void advance(uint32_t ms);
// Whether the display-frame callback may run a step now: always, unless the test holds the
// page (?hold in the address, or webTestHold), which then runs only the steps it allows.
bool mayRun();
// Whether the test holds the page.
bool held();
// Notes a message the window procedure took before frame number frame (0: the first).
void delivered(const Message& message, uint32_t frame);
// Keeps a copy of a frame that went to the canvas (the first 32, and the last).
void presented(const uint8_t* frame);

}  // namespace platform::web::testhooks
