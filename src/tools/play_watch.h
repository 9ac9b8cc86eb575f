#pragma once
// `kalindro play --watch`: between the frames of the preview, takes what the
// background rebuild (live_reload.h) finished and swaps it in at the song
// time the preview is at, the music playing on (reopened at the same time
// when its file changed). A broken edit keeps the last good production and
// is told on stderr and in a line over the picture until the next good one.
#include <cstdint>
#include <string>
#include <vector>

#include "player/run_session.h"
#include "tools/live_reload.h"

class PlayerC;

class PlayWatchC {
 public:
  // `music` holds the bytes the player plays (read from `music_path`, "" for
  // none); --music pins it (`music_pinned`), else it follows the production.
  PlayWatchC(PlayerC& player, RunSessionC& session, std::string source, std::vector<uint8_t>& music,
             std::string music_path, bool music_pinned);

  // "" when files can be watched here, else why not.
  const std::string& get_problem() const { return m_rReload.get_problem(); }
  // The line drawn over the picture: the last fault, "" once a build is good.
  const std::string& get_fault() const { return m_sFault; }
  // After each frame is drawn, with its tick.
  void frame_drawn(int32_t t) { m_i32LastTick = t; }
  // After each step of the loop: reports the first frame of a swapped-in
  // production, and swaps in or reports what the rebuild finished.
  void after_step(RunStepE step);

 private:
  void take(RebuildC& rebuild);
  void follow_music(const RebuildC& rebuild);

  PlayerC& m_rPlayer;
  RunSessionC& m_rSession;
  std::string m_sSource;
  LiveReloadC m_rReload;
  std::vector<uint8_t>& m_rMusic;
  std::string m_sMusicPath;
  bool m_bMusicPinned;
  std::string m_sFault;
  int32_t m_i32LastTick = 0;
  // A swap whose first frame is still to be reported.
  bool m_bReportPending = false;
  int32_t m_i32TickBefore = 0;
  double m_dBuildMs = 0;
  int64_t m_i64SettledNs = 0;
  bool m_bTrace = false;
};
