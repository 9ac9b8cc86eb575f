#pragma once
// An audio output that hands buffers over only when the test says so, and a
// clock that moves only when the test moves it: positions can then be read
// at any pace against any device pace, on the test's thread.
#include <cstdint>
#include <vector>

#include "audio/audio_output.h"
#include "platform/clock.h"

class FakeAudioOutputC final : public AudioOutputC {
 public:
  explicit FakeAudioOutputC(int latency_frames = 1024) : m_i32LatencyFrames(latency_frames) {}

  bool open(int, int channels, int buffer_frames, FillFunctionT fill, void* user) override {
    m_pFill = fill;
    m_pUser = user;
    m_i32Channels = channels;
    m_i32BufferFrames = buffer_frames;
    return true;
  }
  void close() override { m_pFill = nullptr; }
  void lock() override {}
  void unlock() override {}
  int get_latency_frames() const override { return m_i32LatencyFrames; }

  bool is_open() const { return m_pFill != nullptr; }
  // The device takes one buffer now; its frames, interleaved.
  std::vector<int16_t> take_buffer() {
    std::vector<int16_t> buffer(static_cast<size_t>(m_i32BufferFrames * m_i32Channels));
    if (m_pFill) m_pFill(m_pUser, buffer.data(), m_i32BufferFrames);
    return buffer;
  }

 private:
  int m_i32LatencyFrames;
  FillFunctionT m_pFill = nullptr;
  void* m_pUser = nullptr;
  int m_i32Channels = 0;
  int m_i32BufferFrames = 0;
};

class FakeClockC {
 public:
  int64_t m_i64Ns = 5000000000;  // any start will do

  MonotonicClockT source() {
    return [this] { return m_i64Ns; };
  }
  void set_ms(double ms) { m_i64Ns = static_cast<int64_t>(ms * 1e6); }
  void advance_ms(double ms) { m_i64Ns += static_cast<int64_t>(ms * 1e6); }
};
