#pragma once
// What the commands that run or show a production are given: a project file,
// or a description (.json) built in memory exactly as `kalindro build` builds
// it, with build's messages. One opener, so every command takes both alike.
#include <string>

class ProductionC;

// A description is named by its ".json" extension (any case).
bool is_description_path(const std::string& path);

enum class OpenResultE {
  OK,
  PARTIAL,  // a project file that loaded with errors (its box was shown); `info` shows what loaded
  FAILED,   // nothing usable; the problem was printed
};

// Builds the description `path` into `production` as `build` does, its
// faults and warnings printed as "kalindro TOOL: PATH: ..." on stderr while a
// terminal shows the progress; false after a fault.
bool build_description(ProductionC& production, const std::string& path, const char* tool);

// Loads or builds `path` into `production`. A description's faults and
// warnings are printed as "kalindro TOOL: PATH: ..." on stderr, and a
// terminal shows the build's progress.
OpenResultE open_production(ProductionC& production, const std::string& path, const char* tool);
