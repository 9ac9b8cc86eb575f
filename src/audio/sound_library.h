#pragma once
// The sound library the player drives: MPEG audio streams decoded with
// libmpg123 and mixed into one audio output (SDL's device unless another is
// given) running at 44100 Hz, stereo, signed 16 bit, 1024-frame buffers.
//
// Threads: every operation belongs to one thread (the player's main thread).
// Decoding and mixing happen in the device's fill, one buffer at a time, so
// no thread does unbounded work. Everything the fill reads is changed only
// while the device is locked. After each buffer the fill records, per stream,
// the frames handed over so far and the clock reading of the hand-over; the
// main thread reads that pair without a lock (a sequence count guards it).
//
// Errors: every operation other than get_error records a code (SOUND_ERR_NONE
// when it succeeded); get_error returns the code of the last operation and
// sound_error_text its text.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_output.h"
#include "platform/clock.h"

constexpr int SOUND_ERR_NONE = 0;
constexpr int SOUND_ERR_BUSY = 1;           // init while already initialised
constexpr int SOUND_ERR_UNINITIALIZED = 2;  // operation before init
constexpr int SOUND_ERR_INIT = 3;           // the audio device cannot be opened
constexpr int SOUND_ERR_FILE_NOTFOUND = 9;
constexpr int SOUND_ERR_FILE_FORMAT = 10;  // the data holds no playable MPEG audio
constexpr int SOUND_ERR_FILE_BAD = 11;     // read or seek failure
constexpr int SOUND_ERR_MEMORY = 12;
constexpr int SOUND_ERR_INVALID_PARAM = 14;
constexpr int SOUND_ERR_CHANNEL_ALLOC = 17;  // every channel is busy

// Text for an error code; "Unknown error" for codes outside 0-19.
const char* sound_error_text(int code);

// The only output format and rate there is.
constexpr int SOUND_MIX_RATE = 44100;
constexpr int SOUND_MIX_CHANNELS = 2;
constexpr int SOUND_BUFFER_FRAMES = 1024;

// stream_open_file mode bit: the first argument points to `length` bytes of
// MPEG audio instead of naming a file. Every other mode bit is accepted and
// has no meaning here.
constexpr int SOUND_MODE_MEMORY = 0x8000;

// Channel argument of stream_play: take the first free channel.
constexpr int SOUND_FREE_CHANNEL = -1;

// Pan: 0 left only, 128 centre, 255 right only; SOUND_STEREO_PAN (-1) plays
// both sides at full level. Both the centre and -1 leave the samples as
// decoded; a new play starts centred.
constexpr int SOUND_STEREO_PAN = -1;

// A stream handle: owned by the library, valid from stream_open_file until
// stream_close or close.
struct SoundStreamC;

class SoundLibraryC {
 public:
  SoundLibraryC();
  ~SoundLibraryC();  // closes the library when still initialised
  SoundLibraryC(const SoundLibraryC&) = delete;
  SoundLibraryC& operator=(const SoundLibraryC&) = delete;

  // Before init (ignored while initialised): the device to play into
  // instead of SDL's (not owned; null for SDL's again), and the monotonic
  // clock the position is interpolated with (monotonic_ns by default; read
  // on the device's thread too).
  void set_output(AudioOutputC* output);
  void set_clock(MonotonicClockT clock);

  // Opens the audio device and starts it (silence until a stream plays).
  // `rate` must be SOUND_MIX_RATE; `max_channels` (1-1024) is the number of
  // channels streams can play on; `flags` are accepted and ignored. False with
  // SOUND_ERR_INIT when there is no usable audio device.
  bool init(int rate, int max_channels, unsigned flags);
  int get_error() const;
  // Opens an MPEG audio stream from memory (mode has SOUND_MODE_MEMORY; the
  // bytes are copied) or from a file (read whole at open, so playback never
  // touches the disk). Null when the file cannot be read or the data has no
  // frame that decodes. Output is always 44100 Hz stereo: mono is doubled,
  // other rates are resampled.
  SoundStreamC* stream_open_file(const void* data_or_path, int mode, int length);
  // Moves the stream to `ms` and sets its position to exactly that; the next
  // buffer handed to the device starts there, and the position stays at `ms`
  // until that buffer is heard. Works while playing or stopped.
  bool stream_set_time(SoundStreamC* stream, int ms);
  // Starts the stream on `channel` (or the first free one) with the next
  // device buffer; returns the channel, -1 on failure. A stream plays on one
  // channel at a time; a stream already on the chosen channel is stopped.
  int stream_play(int channel, SoundStreamC* stream);
  // Pan of the stream playing on `channel`; false when none plays there.
  bool set_pan(int channel, int pan);
  // Playback position in ms: the frame being heard now. That is the frames
  // handed to the device up to the last buffer (counted from the time last
  // set), plus the clock time since that buffer went over (at most one
  // buffer's worth), less the device's latency. It never goes back except by
  // stream_set_time, holds still while the stream is stopped, and keeps
  // advancing with silence after the data ends, so a clock driven by it
  // never stalls. 0 for an unknown handle.
  int stream_get_time(SoundStreamC* stream);
  // Takes the stream off its channel; its position stays at what was heard
  // at that moment.
  bool stream_stop(SoundStreamC* stream);
  bool stream_close(SoundStreamC* stream);
  // Stops and frees every stream and closes the device. Harmless when not
  // initialised.
  void close();

  // Decoded length of the stream's data in ms, -1 when unknown. Not one of the
  // player's calls; for tools and tests.
  int stream_get_length_ms(SoundStreamC* stream);
  // The same in frames (exact), -1 when unknown.
  int64_t stream_get_length_frames(SoundStreamC* stream);
  // Frames of the stream handed to the device, counted from the time last
  // set (in frames); -1 for an unknown handle. For tools and tests.
  int64_t stream_get_handed_frames(SoundStreamC* stream);

 private:
  static void fill(void* user, int16_t* out, int frames);
  void mix(int16_t* out, int frames);
  SoundStreamC* find(SoundStreamC* stream) const;
  // Open library and a stream of this library; otherwise records the error
  // (uninitialised, or invalid parameter) and answers false.
  bool accept_stream(SoundStreamC* stream);
  void detach(SoundStreamC* stream);  // device locked
  bool fail(int code);                // records `code`, returns false
  // The frame heard now by the reckoning of stream_get_time, and that
  // reckoning recorded as the stream's least position from now on.
  int64_t settle_heard_frames(SoundStreamC* stream);

  SdlAudioOutputC m_rSdlOutput;
  AudioOutputC* m_pOutput;  // m_rSdlOutput or the one set
  bool m_bOpen;             // the output is open: initialised
  MonotonicClockT m_rClock;
  int64_t m_i64LatencyFrames;
  int m_i32Error;
  std::vector<std::unique_ptr<SoundStreamC>> m_rStreams;
  std::vector<SoundStreamC*> m_rChannels;  // the stream on each channel, or null
  std::vector<int16_t> m_rMixScratch;      // one stream's decoded samples
};
