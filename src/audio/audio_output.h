#pragma once
// Where the mixed sound goes: an output device that asks for one buffer at a
// time from a thread of its own. The sound library talks to the device only
// through this interface, so tests can hand buffers over at a pace of their
// choosing. SdlAudioOutputC is the real device.
#include <cstdint>

class AudioOutputC {
 public:
  // Fills `frames` interleaved frames at `out`; runs on the device's thread
  // with the device locked.
  using FillFunctionT = void (*)(void* user, int16_t* out, int frames);

  virtual ~AudioOutputC() = default;
  // Opens the device at `rate` Hz, `channels` channels of signed 16-bit
  // samples and `buffer_frames` frames a buffer, and starts asking for
  // buffers. False (with the reason in the debug output) when there is no
  // usable device.
  virtual bool open(int rate, int channels, int buffer_frames, FillFunctionT fill, void* user) = 0;
  // Stops asking; returns once no fill runs any more. Harmless when closed.
  virtual void close() = 0;
  // While locked, no fill runs.
  virtual void lock() = 0;
  virtual void unlock() = 0;
  // Frames from the moment a buffer is handed over until its first frame is
  // heard: at least the buffer the device plays from. Valid while open.
  virtual int get_latency_frames() const = 0;
};

// SDL's audio device: the driver SDL_AUDIODRIVER names, or SDL's choice.
// SDL 2 does not tell how much the sound server queues behind it, so the
// latency is the obtained buffer.
class SdlAudioOutputC final : public AudioOutputC {
 public:
  SdlAudioOutputC() = default;
  ~SdlAudioOutputC() override { close(); }
  SdlAudioOutputC(const SdlAudioOutputC&) = delete;
  SdlAudioOutputC& operator=(const SdlAudioOutputC&) = delete;

  bool open(int rate, int channels, int buffer_frames, FillFunctionT fill, void* user) override;
  void close() override;
  void lock() override;
  void unlock() override;
  int get_latency_frames() const override { return m_i32LatencyFrames; }

 private:
  static void callback(void* self, uint8_t* out, int bytes);

  uint32_t m_ui32Device = 0;  // 0 when closed
  int m_i32Channels = 0;
  int m_i32LatencyFrames = 0;
  FillFunctionT m_pFill = nullptr;
  void* m_pUser = nullptr;
};
