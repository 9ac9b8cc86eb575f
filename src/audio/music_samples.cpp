/*
 * Runs the sound library against an output with no device or thread. The output stores the
 * library's fill function at open, and each read or seek pulls frames through it synchronously, so
 * decoded music arrives exactly when asked for. open starts the library, opens the stream from
 * memory and plays it; seek_frame and read then pull from that playing stream.
 */
#include "audio/music_samples.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool MusicSamplesC::PulledOutputC::open(int, int, int, FillFunctionT fill, void* user) {
  m_pFill = fill;
  m_pUser = user;
  return true;
}

// Until the library opens the output, a pull writes silence across SOUND_MIX_CHANNELS channels.
void MusicSamplesC::PulledOutputC::pull(int16_t* out, int frames) const {
  if (m_pFill) {
    m_pFill(m_pUser, out, frames);
  } else {
    std::memset(out, 0, static_cast<size_t>(frames) * SOUND_MIX_CHANNELS * sizeof(int16_t));
  }
}

// The output is set before init, so init opens this output.
MusicSamplesC::MusicSamplesC() { m_rLibrary.set_output(&m_rOutput); }

// The library closes its streams before the output goes.
MusicSamplesC::~MusicSamplesC() { m_rLibrary.close(); }

bool MusicSamplesC::open(const void* data, int size, std::string& problem) {
  // Only one channel is needed, since the one stream is all that plays.
  if (!m_rLibrary.init(SOUND_MIX_RATE, 1, 0)) {
    problem = sound_error_text(m_rLibrary.get_error());
    return false;
  }
  m_pStream = m_rLibrary.stream_open_file(data, SOUND_MODE_MEMORY, size);
  if (!m_pStream) {
    problem = sound_error_text(m_rLibrary.get_error());
    return false;
  }
  m_i64LengthFrames = m_rLibrary.stream_get_length_frames(m_pStream);
  // A negative channel means the play failed.
  if (m_rLibrary.stream_play(SOUND_FREE_CHANNEL, m_pStream) < 0) {
    problem = sound_error_text(m_rLibrary.get_error());
    return false;
  }
  return true;
}

bool MusicSamplesC::seek_frame(int64_t frame) {
  if (!m_pStream || frame < 0) return false;
  // The library seeks in whole milliseconds: go to the last one at or before
  // `frame` and skip the few frames from there.
  const int64_t ms = frame * 1000 / SOUND_MIX_RATE;
  if (!m_rLibrary.stream_set_time(m_pStream, static_cast<int>(ms))) return false;
  // For example, at a rate of 44100, frame 1000 gives ms = 22, and ms 22 begins at frame
  // ceil(970.2) = 971, so 29 frames are skipped.
  int64_t skip = frame - (ms * SOUND_MIX_RATE + 999) / 1000;
  std::vector<int16_t> scratch(static_cast<size_t>(SOUND_BUFFER_FRAMES) * SOUND_MIX_CHANNELS);
  while (skip > 0) {
    const int n = static_cast<int>(std::min<int64_t>(skip, SOUND_BUFFER_FRAMES));
    // Pulled frames are mixed and thrown away, which only advances the stream.
    m_rOutput.pull(scratch.data(), n);
    skip -= n;
  }
  return true;
}

void MusicSamplesC::read(int16_t* out, int frames) { m_rOutput.pull(out, frames); }
