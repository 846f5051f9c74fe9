#include "platform/console.h"

namespace platform {

// A program started from a terminal writes to it already.
void attachStartingConsole() {}

const char* dataDirectoryForHelp() { return "${XDG_DATA_HOME:-~/.local/share}/quobex2/"; }

}  // namespace platform
