#pragma once
// The player's calls into the sound library, each one traced as a text line
// written in two parts: "Called: NAME(ARGUMENTS)" before the call and
// " = RESULT\n" after it; FSOUND_Close has no result part and no line end.
// Results: 1/0 for success, channels and times as they are, a stream handle
// as the signed number of its low 32 bits.
//
// Every part goes to the debug output, and is appended to the file named by
// the environment variable KALINDRO_SOUND_TRACE when it is set (opened and
// closed again for each part; when it cannot be opened, the part goes to the
// debug output only). Nothing is allocated unless a trace file is written.
#include "audio/sound_library.h"

// Names the trace file; unset or empty: no file.
constexpr const char* SOUND_TRACE_VARIABLE = "KALINDRO_SOUND_TRACE";

class TracedSoundLibraryC {
 public:
  explicit TracedSoundLibraryC(SoundLibraryC* library) : m_pLibrary(library) {}

  bool init(int rate, int max_channels, unsigned flags);
  int get_error();
  SoundStreamC* stream_open_file(const void* data_or_path, int mode, int length);
  bool stream_close(SoundStreamC* stream);
  int stream_play(int channel, SoundStreamC* stream);
  bool stream_set_time(SoundStreamC* stream, int ms);
  int stream_get_time(SoundStreamC* stream);
  bool stream_stop(SoundStreamC* stream);
  bool set_pan(int channel, int pan);  // traced as FSOUND_Stream_SetPan
  void close();

 private:
  SoundLibraryC* m_pLibrary;  // not owned
};

// One part of a trace line, printf-style, to the debug output and the file.
void sound_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
