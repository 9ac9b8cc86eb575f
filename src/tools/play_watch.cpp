/*
 * Applies background rebuilds to a running preview. The constructor watches the source and every
 * file the current production reads, and after_step polls that watcher once per loop step, handing
 * each finished rebuild to take. take either keeps the old production and sets a fault line, or
 * swaps the new one into the session, follows its music and watches the new file list. A swap
 * leaves a report pending, which the next drawn step prints with the tick that frame_drawn
 * recorded.
 */
#include "tools/play_watch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/whole_file.h"
#include "platform/clock.h"
#include "player/player.h"
#include "project/production.h"
#include "tools/production_source.h"
#include "tools/tool_options.h"

PlayWatchC::PlayWatchC(PlayerC& player, RunSessionC& session, std::string source, std::vector<uint8_t>& music,
                       std::string music_path, bool music_pinned)
    : m_rPlayer(player),
      m_rSession(session),
      m_sSource(std::move(source)),
      m_rReload(player.get_registry(), m_sSource),
      m_rMusic(music),
      m_sMusicPath(std::move(music_path)),
      m_bMusicPinned(music_pinned) {
  // Times for the latency benchmark: when a change settled, when its first
  // frame was shown.
  const char* trace = std::getenv("KALINDRO_WATCH_TRACE");
  // Only the exact value "1" turns tracing on; any other value, or none, leaves it off.
  m_bTrace = trace && std::strcmp(trace, "1") == 0;
  const std::vector<std::string> files = LiveReloadC::files_of(m_sSource, player.get_production(), m_sMusicPath);
  m_rReload.watch(files);
  // An empty problem means watching works here; otherwise nothing is printed and the caller can
  // read get_problem.
  if (get_problem().empty())
    std::fprintf(stderr, "kalindro play: watching %s and %zu files it reads\n", m_sSource.c_str(), files.size() - 1);
}

void PlayWatchC::after_step(RunStepE step) {
  // This runs at the first drawn step after a swap, so m_i32LastTick is by then the tick of the
  // new production's first frame.
  if (step == RunStepE::DREW && m_bReportPending) {
    m_bReportPending = false;
    std::fprintf(stderr, "kalindro play: %s: rebuilt in %.0f ms; last frame before at tick %d, first after at tick %d\n",
                 m_sSource.c_str(), m_dBuildMs, m_i32TickBefore, m_i32LastTick);
    if (m_bTrace)
      std::fprintf(stderr, "kalindro play: watch trace: settled %lld shown %lld\n",
                   static_cast<long long>(m_i64SettledNs), static_cast<long long>(monotonic_ns()));
  }
  if (std::optional<RebuildC> rebuild = m_rReload.poll()) take(*rebuild);
}

void PlayWatchC::take(RebuildC& rebuild) {
  for (const std::string& warning : rebuild.m_vWarnings)
    std::fprintf(stderr, "kalindro play: %s: warning: %s\n", m_sSource.c_str(), warning.c_str());
  // Warnings print even for a failed build. With no production the session keeps the last good
  // one, and m_sFault stays shown until a later build succeeds.
  if (!rebuild.m_pProduction) {
    m_sFault = m_sSource + ": " + rebuild.m_sError;
    std::fprintf(stderr, "kalindro play: %s (still playing the last good build)\n", m_sFault.c_str());
    return;
  }
  m_sFault.clear();
  m_i32TickBefore = m_i32LastTick;
  m_rSession.replace_production(*rebuild.m_pProduction);
  follow_music(rebuild);
  // Watched again because the new production may read other files, or other music, than the last
  // one.
  m_rReload.watch(LiveReloadC::files_of(m_sSource, m_rPlayer.get_production(), m_sMusicPath));
  m_dBuildMs = rebuild.m_dBuildMs;
  m_i64SettledNs = rebuild.m_i64SettledNs;
  m_bReportPending = true;
}

// The music is opened again when its file changed or the production names
// another one; it goes on from the song time it was at.
void PlayWatchC::follow_music(const RebuildC& rebuild) {
  std::string path = m_sMusicPath;
  if (!m_bMusicPinned) path = find_project_music(m_sSource, m_rPlayer.get_production().get_music_file());
  const bool changed = std::find(rebuild.m_vChanged.begin(), rebuild.m_vChanged.end(), m_sMusicPath) !=
                       rebuild.m_vChanged.end();
  // Nothing to do when the path is unchanged, unless that same nonempty file was among the changed
  // ones; for example, pinned music that was saved again is reopened.
  if (path == m_sMusicPath && !(changed && !path.empty())) return;
  std::vector<uint8_t> bytes;
  if (!path.empty() && (read_whole_file(path.c_str(), bytes) != ReadFileE::OK || bytes.empty())) {
    std::fprintf(stderr, "kalindro play: cannot read the music %s; the old music plays on\n", path.c_str());
    return;
  }
  m_rPlayer.reopen_music(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
  m_rMusic.swap(bytes);  // the old bytes go only once the new stream is open
  m_sMusicPath = path;
}
