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
#include <functional>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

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

// SDL's disk driver without pacing: everything the device plays lands in a
// file, at many times real time. Must exist before the library's init and
// be read only after its close.
class DiskAudioC {
 public:
  DiskAudioC()
      : m_rDriver("SDL_AUDIODRIVER", "disk"),
#ifdef _WIN32
        // SDL on Windows returns every variable in one shared buffer, and its
        // disk driver reads the delay after the file name: the delay is set
        // to the file's name, which reads as 0 and leaves the name intact.
        m_rDelay("SDL_DISKAUDIODELAY", m_rDir.file("out.raw").c_str()),
#else
        m_rDelay("SDL_DISKAUDIODELAY", "0"),
#endif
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

// Audio moves in device buffers of a few milliseconds: poll finely, and wait
// long, as a loaded machine stalls the device now and then.
inline bool wait_for_audio(const std::function<bool()>& done) {
  return wait_until(done, 20.0, std::chrono::milliseconds(1));
}
