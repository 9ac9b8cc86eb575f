#pragma once
// Waiting for something another thread or process does, with a time limit
// instead of a fixed sleep.
#include <chrono>
#include <functional>
#include <thread>

// Polls `done` every `poll` until it holds or `seconds` have passed; true
// when it held.
inline bool wait_until(const std::function<bool()>& done, double seconds = 10.0,
                       std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}
