#include "audio/music.h"

#include "platform/debug_output.h"
#include "platform/message_box.h"

namespace {

// File name and extension of a path written on any system: what follows the
// last '/', '\' or drive colon.
std::string file_name_and_extension(const std::string& path) {
  const size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

MusicC::MusicC() : m_rSound(&m_rLibrary), m_bInitialised(false), m_pStream(nullptr), m_i32Channel(-1) {}

// The player's own shutdown is the traced one; a player given up after a
// failed start writes no more calls, so the library closes itself untraced.
MusicC::~MusicC() = default;

bool MusicC::open_music(const void* data, int size, const std::string& music_file) {
  if (!m_rSound.init(MUSIC_MIX_RATE, MUSIC_MAX_CHANNELS, MUSIC_INIT_FLAGS)) {
    show_message_box(MUSIC_ERROR_CAPTION, sound_error_text(m_rSound.get_error()), MessageIconE::STOP);
    return false;
  }
  m_bInitialised = true;
  if (data) {
    debug_printf("load music data from memory\n");
    m_pStream = m_rSound.stream_open_file(data, MUSIC_MODE_MEMORY, size);
    return m_pStream != nullptr;
  }
  if (music_file.empty()) return true;
  if (m_pStream) {
    m_rSound.stream_close(m_pStream);
    m_pStream = nullptr;
  }
  m_pStream = m_rSound.stream_open_file(music_file.c_str(), MUSIC_MODE_PATH, 0);
  if (m_pStream) return true;
  const std::string local_file = file_name_and_extension(music_file);
  m_pStream = m_rSound.stream_open_file(local_file.c_str(), MUSIC_MODE_CURRENT_DIR, 0);
  return m_pStream != nullptr;
}

void MusicC::start() {
  if (!m_pStream) return;
  m_rSound.stream_set_time(m_pStream, 0);
  m_i32Channel = m_rSound.stream_play(SOUND_FREE_CHANNEL, m_pStream);
  m_rSound.set_pan(m_i32Channel, SOUND_STEREO_PAN);
}

int MusicC::get_position_ms() { return m_pStream ? m_rSound.stream_get_time(m_pStream) : 0; }

void MusicC::stop_music() {
  if (m_pStream) m_rSound.stream_stop(m_pStream);
}

void MusicC::seek_ms(int ms) {
  if (m_pStream) m_rSound.stream_set_time(m_pStream, ms < 0 ? 0 : ms);
}

void MusicC::resume() {
  if (m_pStream) m_i32Channel = m_rSound.stream_play(SOUND_FREE_CHANNEL, m_pStream);
}

void MusicC::shutdown() {
  if (!m_bInitialised) return;
  if (m_pStream) m_rSound.stream_close(m_pStream);
  m_rSound.close();
  // The handle dangles once closed: clear it so nothing can use it again.
  m_pStream = nullptr;
  m_i32Channel = -1;
  m_bInitialised = false;
}
