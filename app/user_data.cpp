#include "app/user_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string userDataDirectory(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/quobex2";
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/quobex2";
  return {};
}

bool enterDirectory(const std::string& dir, std::string& why) {
  if (dir.empty()) {
    why = "neither XDG_DATA_HOME nor HOME is an absolute path";
    return false;
  }
  // Parents first: every component that is missing is made private, as the data
  // directory itself is.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      why = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  if (chdir(dir.c_str()) != 0) {
    why = "cannot enter " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void enterUserDataDirectory() {
  const std::string dir = userDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  std::string why;
  if (!enterDirectory(dir, why)) {
    std::fprintf(stderr, "quobex2: %s; the high scores stay in the working directory\n",
                 why.c_str());
  }
}
