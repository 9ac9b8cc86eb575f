#include "platform/environment.h"

#include <cstdlib>

bool set_environment(const char* name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable from the C run time's environment.
  return _putenv_s(name, value ? value : "") == 0;
#else
  return value ? setenv(name, value, 1) == 0 : unsetenv(name) == 0;
#endif
}

bool set_environment_default(const char* name, const char* value) {
  return std::getenv(name) != nullptr || set_environment(name, value);
}
