/*
 * Wraps each player call to a SoundLibraryC in a trace. The call's name and arguments are traced
 * first, then the library is called, and trace_result traces the answer and hands it back
 * unchanged. Boolean answers pass through trace_result as 1 or 0 and are turned back with != 0.
 * sound_trace formats each part into a stack buffer, sends it to the debug output, and appends it
 * to the trace file when the variable names one.
 */
#include "audio/sound_trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/debug_output.h"
#include "platform/file_system.h"

namespace {

// The trace's number form of a handle: written with " = %d" like every result.
int handle_number(const SoundStreamC* stream) {
  // The pointer's low 32 bits are read as a signed int, so null traces as 0 and low bits
  // 0xFFFFFFFF trace as -1.
  return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stream)));
}

int trace_result(int result) {
  sound_trace(" = %d\n", result);
  return result;
}

}  // namespace

void sound_trace(const char* format, ...) {
  // Every trace text fits here; a longer one is formatted again at its size.
  char local[192];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length the text needs, not what fitted; a negative result is an
  // encoding error, and then nothing is traced.
  const int length = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (length < 0) return;
  const char* text = local;
  std::string large;
  // A 192-character text also takes this path, because the terminator needs one more byte. For 200
  // characters, `large` holds 200 and vsnprintf is given 201 to write the terminator too.
  if (static_cast<size_t>(length) >= sizeof local) {
    large.resize(static_cast<size_t>(length));
    // The first vsnprintf used up `args`, so it is started again.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size() + 1, format, args);
    va_end(args);
    text = large.c_str();
  }
  debug_output(text);
  // The variable is read for every part, so setting it while running takes effect from the next
  // part on.
  const char* path = std::getenv(SOUND_TRACE_VARIABLE);
  if (!path || !*path) return;
  // Binary: the lines end in '\n' on every system.
  if (std::FILE* file = open_file(path, "ab")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

bool TracedSoundLibraryC::init(int rate, int max_channels, unsigned flags) {
  sound_trace("Called: FSOUND_Init(%d, %d, %d)", rate, max_channels, static_cast<int>(flags));
  return trace_result(m_pLibrary->init(rate, max_channels, flags)) != 0;
}

int TracedSoundLibraryC::get_error() {
  sound_trace("Called: FSOUND_GetError()");
  return trace_result(m_pLibrary->get_error());
}

SoundStreamC* TracedSoundLibraryC::stream_open_file(const void* data_or_path, int mode, int length) {
  sound_trace("Called: FSOUND_Stream_OpenFile(%p, %d, %d)", data_or_path, mode, length);
  SoundStreamC* stream = m_pLibrary->stream_open_file(data_or_path, mode, length);
  trace_result(handle_number(stream));
  return stream;
}

bool TracedSoundLibraryC::stream_close(SoundStreamC* stream) {
  sound_trace("Called: FSOUND_Stream_Close(%p)", static_cast<void*>(stream));
  return trace_result(m_pLibrary->stream_close(stream)) != 0;
}

int TracedSoundLibraryC::stream_play(int channel, SoundStreamC* stream) {
  sound_trace("Called: FSOUND_Stream_Play(%d, %p)", channel, static_cast<void*>(stream));
  return trace_result(m_pLibrary->stream_play(channel, stream));
}

bool TracedSoundLibraryC::stream_set_time(SoundStreamC* stream, int ms) {
  sound_trace("Called: FSOUND_Stream_SetTime(%p, %d)", static_cast<void*>(stream), ms);
  return trace_result(m_pLibrary->stream_set_time(stream, ms)) != 0;
}

int TracedSoundLibraryC::stream_get_time(SoundStreamC* stream) {
  sound_trace("Called: FSOUND_Stream_GetTime(%p)", static_cast<void*>(stream));
  return trace_result(m_pLibrary->stream_get_time(stream));
}

bool TracedSoundLibraryC::stream_stop(SoundStreamC* stream) {
  sound_trace("Called: FSOUND_Stream_Stop(%p)", static_cast<void*>(stream));
  return trace_result(m_pLibrary->stream_stop(stream)) != 0;
}

bool TracedSoundLibraryC::set_pan(int channel, int pan) {
  sound_trace("Called: FSOUND_Stream_SetPan(%d, %d)", channel, pan);
  return trace_result(m_pLibrary->set_pan(channel, pan)) != 0;
}

void TracedSoundLibraryC::close() {
  sound_trace("Called: FSOUND_Close()");
  m_pLibrary->close();
}
