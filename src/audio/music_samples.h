#pragma once
// A sound track's samples pulled as fast as they are wanted, with no audio
// device and no clock: the player's own decoding (the sound library) for
// writing the music into a video. 44100 Hz, stereo, signed 16 bit, as the
// player hears it. One thread.
#include <cstdint>
#include <string>

#include "audio/audio_output.h"
#include "audio/sound_library.h"

class MusicSamplesC {
 public:
  MusicSamplesC();
  ~MusicSamplesC();
  MusicSamplesC(const MusicSamplesC&) = delete;
  MusicSamplesC& operator=(const MusicSamplesC&) = delete;

  // Opens `size` bytes of MPEG audio (copied). False with the library's
  // error text in `problem` when nothing in them decodes.
  bool open(const void* data, int size, std::string& problem);
  // Decoded length in frames; -1 when unknown.
  int64_t get_length_frames() const { return m_i64LengthFrames; }
  // The next read starts at `frame` (0 is the start of the music).
  bool seek_frame(int64_t frame);
  // The next `frames` interleaved frames into `out`; silence past the end.
  void read(int16_t* out, int frames);

 private:
  // The library's output, asked for buffers only when read() wants them.
  class PulledOutputC final : public AudioOutputC {
   public:
    bool open(int rate, int channels, int buffer_frames, FillFunctionT fill, void* user) override;
    void close() override { m_pFill = nullptr; }
    void lock() override {}
    void unlock() override {}
    int get_latency_frames() const override { return 0; }
    void pull(int16_t* out, int frames) const;

   private:
    FillFunctionT m_pFill = nullptr;
    void* m_pUser = nullptr;
  };

  PulledOutputC m_rOutput;
  SoundLibraryC m_rLibrary;
  SoundStreamC* m_pStream = nullptr;
  int64_t m_i64LengthFrames = -1;
};
