#!/usr/bin/env bash
# The SDL platform's own tests that involve the window thread's wait, on a real X server
# with a window manager: there the window thread sleeps on the X connection, and frames,
# requests and quit from other threads must wake it.
#   run_sdl_tests_on_x11.sh path/to/test_sdl_input
source "$(dirname "$0")/lib.sh"
e2e_start_display
QUOBEX_TEST_X11=1 SDL_VIDEODRIVER=x11 "$E2E_GAME" \
  --gtest_filter='SdlInput.FramesAndQuit*:SdlInput.AFrameLike*:SdlInput.RequestsAFullQueue*:SdlInput.QuitEnds*:SdlInput.PostedMessages*' ||
  fail "the SDL platform tests failed on X11"
pass "the SDL platform's wait and hand-over on X11"
