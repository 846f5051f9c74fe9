// An environment variable set or unset for one test and restored afterwards (POSIX: the
// Linux tests). Used by the tests of the data directory and of the sound check.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

// Sets or unsets an environment variable for one test, restoring it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) previous_ = old, hadValue_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (hadValue_)
      ::setenv(name_, previous_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::string previous_;
  bool hadValue_ = false;
};
