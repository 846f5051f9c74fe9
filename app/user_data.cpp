#include "app/user_data.h"

#include <cstdio>
#include <string>

#include "platform/files.h"

void enterUserDataDirectory() {
  std::string why;
  if (!platform::enterDataDirectory(platform::userDataDirectory(), why)) {
    std::fprintf(stderr, "quobex2: %s; the high scores stay in the working directory\n",
                 why.c_str());
  }
}
