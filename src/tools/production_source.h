#pragma once
// What the commands that run or show a production are given: a project file,
// or a description (.json) built in memory exactly as `kalindro build` builds
// it, with build's messages. One opener, so every command takes both alike;
// with it, the classes a tool knows, where the music is, and where message
// boxes go on a command line.
#include <string>

#include "tools/command.h"

class ClassRegistryC;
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

// The classes a tool knows: the effect modules of `modules_dir` (none when
// empty) first, as the player registers them, then what `register_classes`
// adds (the built-in classes when null). False, after a message on stderr
// naming `tool`, when the folder does not exist.
bool register_tool_classes(ClassRegistryC& registry, const std::string& modules_dir, const char* tool,
                           RegisterClassesT register_classes = nullptr);
// Where the project's music is, for the tools that play or write it: its
// stored path as the player opens it, else that path beside the project
// file; "" when it has none or neither exists.
std::string find_project_music(const std::string& project, const std::string& stored);
// Installs a message sink that prints boxes as "Caption: text" on stderr, so
// command-line runs never open a window for them.
void print_boxes_to_stderr();
