#pragma once
// Waiting for something another thread or process does, with a time limit
// instead of a fixed sleep.
#include <chrono>
#include <functional>
#include <thread>

// Polls `done` every 20 ms until it holds or `seconds` have passed.
inline bool wait_until(const std::function<bool()>& done, double seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
