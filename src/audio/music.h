#pragma once
// The player's music: starts the sound library, opens the sound track from
// the bytes start-up supplies or from the project's music path, and gives the
// playback position that clocks the production. Every library call goes
// through the call trace (audio/sound_trace.h), in the player's order.
//
// Lifecycle: open_music -> start -> get_position_ms per frame -> stop_music ->
// shutdown. Destroyed without shutdown, the library still closes the stream
// and the device, but writes nothing to the trace. A failed library start or stream
// open is not fatal: has_stream() is false and the caller times the
// production by another clock. Main thread only.
#include <string>

#include "audio/sound_library.h"
#include "audio/sound_trace.h"

// Arguments the player passes to the library; of the mode bits only
// SOUND_MODE_MEMORY means anything to it.
constexpr int MUSIC_MIX_RATE = 44100;
constexpr int MUSIC_MAX_CHANNELS = 32;
constexpr unsigned MUSIC_INIT_FLAGS = 0;
constexpr int MUSIC_MODE_MEMORY = 0x802B;
constexpr int MUSIC_MODE_PATH = 0x2B;
constexpr int MUSIC_MODE_CURRENT_DIR = 0x2002B;

// Caption of the box shown when the library cannot start.
constexpr const char* MUSIC_ERROR_CAPTION = "FMOD Error";

class MusicC {
 public:
  MusicC();
  ~MusicC();
  MusicC(const MusicC&) = delete;
  MusicC& operator=(const MusicC&) = delete;

  // Starts the library (44100, 32, 0). When that fails: an error box with
  // MUSIC_ERROR_CAPTION and the error's text, false, and the library stays
  // not initialised.
  // Then, with `data` non-null: the stream from those `size` bytes; true when
  // it opened. Otherwise an empty `music_file` means no music (true); else the
  // file at `music_file`, falling back to its file name and extension alone
  // (so in the current directory); true when either opened. Once per
  // shutdown: the library refuses a second start.
  bool open_music(const void* data, int size, const std::string& music_file);
  // From position 0 on a free channel, both sides at full level. Nothing
  // without a stream.
  void start();
  // Playback position in ms; 0 without a stream.
  int get_position_ms();
  bool has_stream() const { return m_pStream != nullptr; }
  bool is_initialised() const { return m_bInitialised; }
  void stop_music();
  // Preview controls (the command-line preview; the player never seeks):
  // move the playback position, and continue after stop_music.
  void seek_ms(int ms);
  void resume();
  // Closes the stream, then the library, when initialised. Afterwards there is
  // no stream and open_music may run again.
  void shutdown();
  // The library itself, for choosing its output and clock before
  // open_music, and for tools that measure it.
  SoundLibraryC& get_library() { return m_rLibrary; }
  SoundStreamC* get_stream() const { return m_pStream; }

 private:
  SoundLibraryC m_rLibrary;
  TracedSoundLibraryC m_rSound;  // the calls, traced, into m_rLibrary
  bool m_bInitialised;
  SoundStreamC* m_pStream;  // owned by m_rLibrary
  int m_i32Channel;         // kept, not used further
};
