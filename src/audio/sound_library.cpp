#include "audio/sound_library.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/debug_output.h"
#include "platform/file_system.h"

namespace {

constexpr int PAN_CENTRE = 128;
constexpr int MAX_CHANNELS = 1024;
constexpr int BYTES_PER_FRAME = SOUND_MIX_CHANNELS * 2;
// Read attempts per buffer that give no samples (a format change, a skipped
// bad frame) before the rest of the buffer is left silent.
constexpr int MAX_EMPTY_READS = 8;

const char* const ERROR_TEXTS[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

// The stream's bytes: a copy of the caller's, or the whole file. Out of memory
// is a status here, never an exception.
int read_stream_data(const void* data_or_path, int mode, int length, std::vector<uint8_t>& out) {
  try {
    if (mode & SOUND_MODE_MEMORY) {
      const uint8_t* bytes = static_cast<const uint8_t*>(data_or_path);
      out.assign(bytes, bytes + length);
      return SOUND_ERR_NONE;
    }
    const char* path = static_cast<const char*>(data_or_path);
    struct CloserC {
      void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, CloserC> file(open_file(path, "rb"));
    if (!file) return SOUND_ERR_FILE_NOTFOUND;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::fseek(file.get(), 0, SEEK_END) != 0) {
      return SOUND_ERR_FILE_BAD;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return SOUND_ERR_FILE_BAD;
    out.resize(static_cast<size_t>(size));
    return std::fread(out.data(), 1, out.size(), file.get()) == out.size() ? SOUND_ERR_NONE : SOUND_ERR_FILE_BAD;
  } catch (const std::bad_alloc&) {
    return SOUND_ERR_MEMORY;
  }
}

// Rounded up, so that frames_to_ms gives `ms` back exactly.
int64_t ms_to_frames(int64_t ms) { return (ms * SOUND_MIX_RATE + 999) / 1000; }
int frames_to_ms(int64_t frames) { return static_cast<int>(frames * 1000 / SOUND_MIX_RATE); }

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int64_t BUFFER_NS = int64_t{SOUND_BUFFER_FRAMES} * NS_PER_SECOND / SOUND_MIX_RATE;
// Hand-over time of a stream that has handed nothing over since it was last
// set or started.
constexpr int64_t NO_BUFFER = INT64_MIN;

// A stream's state at its last buffer: frames handed over (counted from the
// time set) and the clock reading of that hand-over. Written with the device
// locked, by the fill or by the main thread; read by the main thread at any
// time. The sequence count is odd while a write is under way.
class HandOverC {
 public:
  void write(int64_t frames, int64_t ns) {
    const uint32_t sequence = m_ui32Sequence.load(std::memory_order_relaxed);
    m_ui32Sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_i64Frames.store(frames, std::memory_order_relaxed);
    m_i64Ns.store(ns, std::memory_order_relaxed);
    m_ui32Sequence.store(sequence + 2, std::memory_order_release);
  }
  void read(int64_t& frames, int64_t& ns) const {
    for (;;) {
      const uint32_t before = m_ui32Sequence.load(std::memory_order_acquire);
      frames = m_i64Frames.load(std::memory_order_relaxed);
      ns = m_i64Ns.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if ((before & 1) == 0 && m_ui32Sequence.load(std::memory_order_relaxed) == before) return;
    }
  }
  // The writer's own view.
  int64_t frames() const { return m_i64Frames.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> m_ui32Sequence{0};
  std::atomic<int64_t> m_i64Frames{0};
  std::atomic<int64_t> m_i64Ns{NO_BUFFER};
};

}  // namespace

const char* sound_error_text(int code) {
  constexpr int count = static_cast<int>(sizeof ERROR_TEXTS / sizeof ERROR_TEXTS[0]);
  return code >= 0 && code < count ? ERROR_TEXTS[code] : "Unknown error";
}

// The encoded bytes are owned by the stream and read by the decoder through
// the two callbacks below, so decoding never waits on a file.
struct SoundStreamC {
  std::vector<uint8_t> m_rData;
  size_t m_uiReadPos = 0;
  mpg123_handle* m_pDecoder = nullptr;
  int64_t m_i64LengthFrames = -1;  // decoded length, -1 unknown
  // The only state the main thread reads while the fill runs.
  HandOverC m_rHandOver;
  // Main thread only: the least position from now on, in frames (the time
  // set, or the last position read).
  int64_t m_i64Shown = 0;
  // Changed only with the device locked:
  bool m_bDecoderDone = false;  // the rest plays as silence
  int m_i32Channel = -1;        // -1 when not playing
  int m_i32Pan = PAN_CENTRE;

  ~SoundStreamC() {
    if (m_pDecoder) mpg123_delete(m_pDecoder);
  }

  static mpg123_ssize_t read_data(void* handle, void* buffer, size_t bytes) {
    SoundStreamC* self = static_cast<SoundStreamC*>(handle);
    const size_t n = std::min(bytes, self->m_rData.size() - self->m_uiReadPos);
    if (n == 0) return 0;
    std::memcpy(buffer, self->m_rData.data() + self->m_uiReadPos, n);
    self->m_uiReadPos += n;
    return static_cast<mpg123_ssize_t>(n);
  }

  static off_t seek_data(void* handle, off_t offset, int whence) {
    SoundStreamC* self = static_cast<SoundStreamC*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(self->m_uiReadPos);
    if (whence == SEEK_END) base = static_cast<off_t>(self->m_rData.size());
    const off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(self->m_rData.size())) return -1;
    self->m_uiReadPos = static_cast<size_t>(target);
    return target;
  }

  // Opens the decoder over m_rData with the output format forced; false when
  // no frame decodes.
  bool open_decoder() {
    int error = MPG123_OK;
    m_pDecoder = mpg123_new(nullptr, &error);
    if (!m_pDecoder) return false;
    mpg123_param(m_pDecoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_format_none(m_pDecoder) != MPG123_OK ||
        mpg123_format(m_pDecoder, SOUND_MIX_RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_replace_reader_handle(m_pDecoder, read_data, seek_data, nullptr) != MPG123_OK ||
        mpg123_open_handle(m_pDecoder, this) != MPG123_OK) {
      return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_pDecoder, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (mpg123_scan(m_pDecoder) == MPG123_OK) {
      const off_t length = mpg123_length(m_pDecoder);
      if (length >= 0) m_i64LengthFrames = length;
    }
    return mpg123_seek(m_pDecoder, 0, SEEK_SET) == 0;
  }

  // Fills `frames` frames of `out`; what the data no longer covers is silence.
  void decode(int16_t* out, int frames) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    const size_t wanted = static_cast<size_t>(frames) * BYTES_PER_FRAME;
    size_t got = 0;
    for (int empty_reads = 0; !m_bDecoderDone && got < wanted && empty_reads < MAX_EMPTY_READS;) {
      size_t done = 0;
      const int result = mpg123_read(m_pDecoder, bytes + got, wanted - got, &done);
      got += done;
      if (done == 0) ++empty_reads;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) m_bDecoderDone = true;
    }
    std::memset(bytes + got, 0, wanted - got);
  }
};

SoundLibraryC::SoundLibraryC()
    : m_pOutput(&m_rSdlOutput), m_bOpen(false), m_rClock(monotonic_ns), m_i64LatencyFrames(0),
      m_i32Error(SOUND_ERR_NONE) {}

SoundLibraryC::~SoundLibraryC() { close(); }

bool SoundLibraryC::fail(int code) {
  m_i32Error = code;
  return false;
}

void SoundLibraryC::set_output(AudioOutputC* output) {
  if (!m_bOpen) m_pOutput = output ? output : &m_rSdlOutput;
}

void SoundLibraryC::set_clock(MonotonicClockT clock) {
  if (!m_bOpen) m_rClock = clock ? std::move(clock) : MonotonicClockT(monotonic_ns);
}

bool SoundLibraryC::init(int rate, int max_channels, unsigned /*flags*/) {
  if (m_bOpen) return fail(SOUND_ERR_BUSY);
  if (rate != SOUND_MIX_RATE || max_channels < 1 || max_channels > MAX_CHANNELS) {
    return fail(SOUND_ERR_INVALID_PARAM);
  }
  mpg123_init();
  // Ready before the device thread exists.
  m_rChannels.assign(static_cast<size_t>(max_channels), nullptr);
  m_rMixScratch.assign(static_cast<size_t>(SOUND_BUFFER_FRAMES) * SOUND_MIX_CHANNELS, 0);
  if (!m_pOutput->open(SOUND_MIX_RATE, SOUND_MIX_CHANNELS, SOUND_BUFFER_FRAMES, fill, this)) {
    m_rChannels.clear();
    m_rMixScratch.clear();
    return fail(SOUND_ERR_INIT);
  }
  m_bOpen = true;
  m_i64LatencyFrames = m_pOutput->get_latency_frames();
  m_i32Error = SOUND_ERR_NONE;
  return true;
}

int SoundLibraryC::get_error() const { return m_i32Error; }

SoundStreamC* SoundLibraryC::stream_open_file(const void* data_or_path, int mode, int length) {
  if (!m_bOpen) {
    fail(SOUND_ERR_UNINITIALIZED);
    return nullptr;
  }
  if (!data_or_path || ((mode & SOUND_MODE_MEMORY) && length < 0)) {
    fail(SOUND_ERR_INVALID_PARAM);
    return nullptr;
  }
  std::unique_ptr<SoundStreamC> stream(new (std::nothrow) SoundStreamC);
  const int read_error = stream ? read_stream_data(data_or_path, mode, length, stream->m_rData) : SOUND_ERR_MEMORY;
  if (read_error != SOUND_ERR_NONE) {
    fail(read_error);
    return nullptr;
  }
  if (!stream->open_decoder()) {
    fail(SOUND_ERR_FILE_FORMAT);
    return nullptr;
  }
  m_rStreams.push_back(std::move(stream));
  m_i32Error = SOUND_ERR_NONE;
  return m_rStreams.back().get();
}

SoundStreamC* SoundLibraryC::find(SoundStreamC* stream) const {
  if (!stream) return nullptr;
  for (const std::unique_ptr<SoundStreamC>& s : m_rStreams) {
    if (s.get() == stream) return stream;
  }
  return nullptr;
}

void SoundLibraryC::detach(SoundStreamC* stream) {
  if (stream->m_i32Channel < 0) return;
  m_rChannels[static_cast<size_t>(stream->m_i32Channel)] = nullptr;
  stream->m_i32Channel = -1;
}

bool SoundLibraryC::stream_set_time(SoundStreamC* stream, int ms) {
  if (!m_bOpen) return fail(SOUND_ERR_UNINITIALIZED);
  if (!find(stream) || ms < 0) return fail(SOUND_ERR_INVALID_PARAM);
  int64_t frame = ms_to_frames(ms);
  // Past the end the decoder rests at the end and the time still reads `ms`.
  const int64_t seek_frame = stream->m_i64LengthFrames >= 0 ? std::min(frame, stream->m_i64LengthFrames) : frame;
  m_pOutput->lock();
  const bool sought = mpg123_seek(stream->m_pDecoder, static_cast<off_t>(seek_frame), SEEK_SET) >= 0;
  stream->m_bDecoderDone = !sought;
  stream->m_rHandOver.write(frame, NO_BUFFER);
  m_pOutput->unlock();
  stream->m_i64Shown = frame;
  if (!sought) return fail(SOUND_ERR_FILE_BAD);
  m_i32Error = SOUND_ERR_NONE;
  return true;
}

int SoundLibraryC::stream_play(int channel, SoundStreamC* stream) {
  if (!m_bOpen) {
    fail(SOUND_ERR_UNINITIALIZED);
    return -1;
  }
  const int count = static_cast<int>(m_rChannels.size());
  if (!find(stream) || channel < SOUND_FREE_CHANNEL || channel >= count) {
    fail(SOUND_ERR_INVALID_PARAM);
    return -1;
  }
  settle_heard_frames(stream);
  m_pOutput->lock();
  detach(stream);
  // Until the next buffer goes over, the position holds where it is.
  stream->m_rHandOver.write(stream->m_rHandOver.frames(), NO_BUFFER);
  if (channel == SOUND_FREE_CHANNEL) {
    const auto free_slot = std::find(m_rChannels.begin(), m_rChannels.end(), nullptr);
    if (free_slot != m_rChannels.end()) channel = static_cast<int>(free_slot - m_rChannels.begin());
  } else if (m_rChannels[static_cast<size_t>(channel)]) {
    detach(m_rChannels[static_cast<size_t>(channel)]);
  }
  if (channel >= 0) {
    m_rChannels[static_cast<size_t>(channel)] = stream;
    stream->m_i32Channel = channel;
    stream->m_i32Pan = PAN_CENTRE;
  }
  m_pOutput->unlock();
  if (channel < 0) {
    fail(SOUND_ERR_CHANNEL_ALLOC);
    return -1;
  }
  m_i32Error = SOUND_ERR_NONE;
  return channel;
}

bool SoundLibraryC::set_pan(int channel, int pan) {
  if (!m_bOpen) return fail(SOUND_ERR_UNINITIALIZED);
  if (channel < 0 || channel >= static_cast<int>(m_rChannels.size()) || pan < SOUND_STEREO_PAN || pan > 255) {
    return fail(SOUND_ERR_INVALID_PARAM);
  }
  m_pOutput->lock();
  SoundStreamC* stream = m_rChannels[static_cast<size_t>(channel)];
  if (stream) stream->m_i32Pan = pan == SOUND_STEREO_PAN ? PAN_CENTRE : pan;
  m_pOutput->unlock();
  if (!stream) return fail(SOUND_ERR_INVALID_PARAM);
  m_i32Error = SOUND_ERR_NONE;
  return true;
}

bool SoundLibraryC::accept_stream(SoundStreamC* stream) {
  if (!m_bOpen) return fail(SOUND_ERR_UNINITIALIZED);
  if (!find(stream)) return fail(SOUND_ERR_INVALID_PARAM);
  return true;
}

int SoundLibraryC::stream_get_time(SoundStreamC* stream) {
  if (!accept_stream(stream)) return 0;
  m_i32Error = SOUND_ERR_NONE;
  return frames_to_ms(settle_heard_frames(stream));
}

int64_t SoundLibraryC::settle_heard_frames(SoundStreamC* stream) {
  int64_t frames = 0;
  int64_t handed_ns = NO_BUFFER;
  stream->m_rHandOver.read(frames, handed_ns);
  // Stopped, or nothing new handed over yet: the position holds.
  if (stream->m_i32Channel < 0 || handed_ns == NO_BUFFER) return stream->m_i64Shown;
  const int64_t since_ns = std::clamp<int64_t>(m_rClock() - handed_ns, 0, BUFFER_NS);
  const int64_t heard = frames + since_ns * SOUND_MIX_RATE / NS_PER_SECOND - m_i64LatencyFrames;
  stream->m_i64Shown = std::max(stream->m_i64Shown, heard);
  return stream->m_i64Shown;
}

bool SoundLibraryC::stream_stop(SoundStreamC* stream) {
  if (!accept_stream(stream)) return false;
  settle_heard_frames(stream);
  m_pOutput->lock();
  detach(stream);
  m_pOutput->unlock();
  m_i32Error = SOUND_ERR_NONE;
  return true;
}

bool SoundLibraryC::stream_close(SoundStreamC* stream) {
  if (!accept_stream(stream)) return false;
  m_pOutput->lock();
  detach(stream);
  m_pOutput->unlock();
  // Off its channel, the callback can no longer reach it.
  m_rStreams.erase(std::find_if(m_rStreams.begin(), m_rStreams.end(),
                                [stream](const std::unique_ptr<SoundStreamC>& s) { return s.get() == stream; }));
  m_i32Error = SOUND_ERR_NONE;
  return true;
}

void SoundLibraryC::close() {
  if (!m_bOpen) return;
  m_pOutput->close();  // returns once the fill has finished for good
  m_bOpen = false;
  m_rStreams.clear();
  m_rChannels.clear();
  m_rMixScratch.clear();
  m_i32Error = SOUND_ERR_NONE;
}

int SoundLibraryC::stream_get_length_ms(SoundStreamC* stream) {
  if (!accept_stream(stream)) return -1;
  m_i32Error = SOUND_ERR_NONE;
  return stream->m_i64LengthFrames >= 0 ? frames_to_ms(stream->m_i64LengthFrames) : -1;
}

int64_t SoundLibraryC::stream_get_length_frames(SoundStreamC* stream) {
  if (!accept_stream(stream)) return -1;
  m_i32Error = SOUND_ERR_NONE;
  return stream->m_i64LengthFrames;
}

int64_t SoundLibraryC::stream_get_handed_frames(SoundStreamC* stream) {
  if (!accept_stream(stream)) return -1;
  m_i32Error = SOUND_ERR_NONE;
  int64_t frames = 0;
  int64_t ns = 0;
  stream->m_rHandOver.read(frames, ns);
  return frames;
}

// Runs on the device's thread with the device locked.
void SoundLibraryC::fill(void* user, int16_t* out, int frames) {
  SoundLibraryC* self = static_cast<SoundLibraryC*>(user);
  const int chunk = static_cast<int>(self->m_rMixScratch.size()) / SOUND_MIX_CHANNELS;
  for (int left = frames; left > 0;) {
    const int n = std::min(left, chunk);
    self->mix(out, n);
    out += n * SOUND_MIX_CHANNELS;
    left -= n;
  }
  // The buffer goes over when the fill returns: that is the moment the
  // streams' positions are reckoned from.
  int64_t now = NO_BUFFER;
  for (SoundStreamC* stream : self->m_rChannels) {
    if (!stream) continue;
    if (now == NO_BUFFER) now = self->m_rClock();
    stream->m_rHandOver.write(stream->m_rHandOver.frames() + frames, now);
  }
}

// Runs on the device's thread with the device locked.
void SoundLibraryC::mix(int16_t* out, int frames) {
  std::memset(out, 0, static_cast<size_t>(frames) * BYTES_PER_FRAME);
  int16_t* scratch = m_rMixScratch.data();
  for (SoundStreamC* stream : m_rChannels) {
    if (!stream) continue;
    stream->decode(scratch, frames);
    // Balance in 1/256 steps: the side the pan leans to stays at full level.
    const int pan = stream->m_i32Pan;
    const int left_gain = pan <= PAN_CENTRE ? 256 : (255 - pan) * 256 / (255 - PAN_CENTRE);
    const int right_gain = pan >= PAN_CENTRE ? 256 : pan * 256 / PAN_CENTRE;
    for (int i = 0; i < frames * SOUND_MIX_CHANNELS; i += 2) {
      const int left = out[i] + scratch[i] * left_gain / 256;
      const int right = out[i + 1] + scratch[i + 1] * right_gain / 256;
      out[i] = static_cast<int16_t>(std::clamp(left, -32768, 32767));
      out[i + 1] = static_cast<int16_t>(std::clamp(right, -32768, 32767));
    }
  }
}
