// The command line's "--scale N": the window's magnification, or 0 for the automatic one.
#pragma once

#include <string>

// Reads "--scale N" or "--scale=N" from the arguments (argv[0] is the program); other
// arguments are left to the rest of the command line. N must be a whole number 1..8.
// On success returns true with scale set (0 when the option is absent). On a bad or
// missing value returns false with a one-line reason in error. Called by main before
// anything else.
bool parseScaleOption(int argc, const char* const* argv, int& scale, std::string& error);
