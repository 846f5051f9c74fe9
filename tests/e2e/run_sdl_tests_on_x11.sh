#!/usr/bin/env bash
# The SDL platform's own tests that involve the window thread's wait, on a real X server
# with a window manager: there the window thread sleeps on the X connection, and frames,
# requests, quit and pad presses from other threads must wake it; and the frames drawn
# must reach the screen, small updates and whole magnified frames alike. The suite runs it
# twice: on a server with shared memory and, with E2E_XVFB_OPTIONS="-extension MIT-SHM",
# on one without, as a remote display is.
#   run_sdl_tests_on_x11.sh path/to/test_sdl_input path/to/test_sdl_gamepad
gamepad_tests=$(readlink -f "${2:?usage: run_sdl_tests_on_x11.sh test_sdl_input test_sdl_gamepad}")
source "$(dirname "$0")/lib.sh"
e2e_start_display
if [ -n "${E2E_XVFB_OPTIONS:-}" ]; then
  xdpyinfo -queryExtensions | grep -q MIT-SHM && fail "the server still offers MIT-SHM"
fi
export QUOBEX_TEST_X11=1 SDL_VIDEODRIVER=x11
"$E2E_GAME" --gtest_filter='SdlInput.FramesAndQuit*:SdlInput.AFrameLike*:SdlInput.RequestsAFullQueue*:SdlInput.QuitEnds*:SdlInput.PostedMessages*:SdlInput.AtScaleNTheFrame*:SdlInput.AWindowUncovered*' ||
  fail "the input tests failed on X11"
"$gamepad_tests" --gtest_filter='SdlGamepad.*' || fail "the gamepad tests failed on X11"
pass "the SDL platform's wait, hand-over, drawing and pads on X11"
