#pragma once
// Process-wide state of the player: set once (command line, setup dialog) and
// read by the start-up sequence. Main thread only.

// Run modes chosen on the command line.
constexpr int RUN_MODE_NORMAL = 0;             // play from the embedded resources
constexpr int RUN_MODE_EXPORT_MODULES = 1;     // write the effect modules, exit
constexpr int RUN_MODE_EXPORT_DATA = 2;        // write the project and the music, exit
constexpr int RUN_MODE_EXPORT_ALL = 3;         // both of the above
constexpr int RUN_MODE_MODULES_FROM_DISK = 4;  // play, modules from loose files
constexpr int RUN_MODE_DATA_FROM_DISK = 5;     // play, project and music from loose files
constexpr int RUN_MODE_ALL_FROM_DISK = 6;      // both of the above

struct PlayerStateC {
  bool m_bFullScreen = false;    // setup dialog's choice
  int m_i32ResolutionIndex = 3;  // setup dialog's choice; 3 is "800 x 600"
  int m_i32RunMode = RUN_MODE_NORMAL;
};

extern PlayerStateC g_rPlayerState;
