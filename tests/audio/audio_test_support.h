#pragma once
// Helpers of the audio tests: the test sound, scoped environment and working
// directory changes, a faster-than-real-time audio device that records what
// it plays, and waiting with a deadline.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "support/temp_dir.h"

// Tests run on SDL's dummy audio driver (real-time pace, no hardware) unless
// the caller chose a driver; set before any test opens the device.
inline const bool g_bAudioDriverChosen = set_environment_default("SDL_AUDIODRIVER", "dummy");

// tests/data/ding.mp3: 44100 Hz mono, 87798 samples once the encoder delay
// and padding of its header frame are removed (see tests/data/LICENSE-ding.txt).
constexpr int DING_LENGTH_MS = 1990;  // 87798 * 1000 / 44100, truncated
constexpr int DING_FILE_SIZE = 16527;

inline std::string ding_path() {
  return (std::filesystem::path(KALINDRO_TEST_DATA_DIR) / "ding.mp3").string();
}

inline std::vector<uint8_t> ding_bytes() {
  std::vector<uint8_t> bytes = read_file_bytes(ding_path());
  EXPECT_EQ(bytes.size(), static_cast<size_t>(DING_FILE_SIZE)) << ding_path();
  return bytes;
}

// Sets (or, with null, removes) an environment variable for one scope.
class ScopedEnvC {
 public:
  ScopedEnvC(const char* name, const char* value) : m_sName(name) {
    if (const char* old = std::getenv(name)) m_rOld = old;
    if (value) {
      set_environment(name, value);
    } else {
      set_environment(name, nullptr);
    }
  }
  ~ScopedEnvC() {
    if (m_rOld) {
      set_environment(m_sName.c_str(), m_rOld->c_str());
    } else {
      set_environment(m_sName.c_str(), nullptr);
    }
  }
  ScopedEnvC(const ScopedEnvC&) = delete;
  ScopedEnvC& operator=(const ScopedEnvC&) = delete;

 private:
  std::string m_sName;
  std::optional<std::string> m_rOld;
};

class ScopedCwdC {
 public:
  explicit ScopedCwdC(const std::filesystem::path& dir) : m_rOld(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwdC() { std::filesystem::current_path(m_rOld); }
  ScopedCwdC(const ScopedCwdC&) = delete;
  ScopedCwdC& operator=(const ScopedCwdC&) = delete;

 private:
  std::filesystem::path m_rOld;
};

// SDL's disk driver without pacing: everything the device plays lands in a
// file, at many times real time. Must exist before the library's init and
// be read only after its close.
class DiskAudioC {
 public:
  DiskAudioC()
      : m_rDriver("SDL_AUDIODRIVER", "disk"),
        m_rDelay("SDL_DISKAUDIODELAY", "0"),
        m_rFile("SDL_DISKAUDIOFILE", m_rDir.file("out.raw").c_str()) {}

  // The recording: interleaved stereo S16 frames.
  std::vector<int16_t> samples() const {
    const std::vector<uint8_t> bytes = read_file_bytes(m_rDir.file("out.raw"));
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return out;
  }

 private:
  TempDirC m_rDir;
  ScopedEnvC m_rDriver;
  ScopedEnvC m_rDelay;
  ScopedEnvC m_rFile;
};

// The recording from its first to its last frame that is not silent.
inline std::vector<int16_t> trim_silence(const std::vector<int16_t>& samples) {
  size_t first = 0;
  size_t last = samples.size() / 2;
  auto silent = [&](size_t frame) { return samples[2 * frame] == 0 && samples[2 * frame + 1] == 0; };
  while (first < last && silent(first)) ++first;
  while (last > first && silent(last - 1)) --last;
  return std::vector<int16_t>(samples.begin() + 2 * first, samples.begin() + 2 * last);
}

// Polls `done` until it holds or a generous deadline passes; true when it held.
template <typename PredicateT>
bool wait_until(PredicateT done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    SDL_Delay(1);
  }
  return true;
}
