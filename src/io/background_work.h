#pragma once
// Work a load hands off to run beside it (decoding stored pictures). The
// loader that offers it collects all of it before anything uses the results.
#include <functional>

class BackgroundWorkC {
 public:
  virtual ~BackgroundWorkC() = default;
  // Runs `job` later, perhaps on another thread; a false answer fails the
  // load's background work as a whole.
  virtual void add(std::function<bool()> job) = 0;
  // Waits for every job added so far; true when all of them succeeded.
  virtual bool finish() = 0;
};
