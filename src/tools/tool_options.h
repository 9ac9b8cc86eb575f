#pragma once
// What the subcommands share: checks of option values, the options several
// of them take (--modules, times), song times resolved once the project is
// loaded, class registration, and message boxes printed on stderr.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "tools/command.h"

class SongClockC;

// "WxH" with both sides positive.
bool parse_size(const std::string& text, int& width, int& height);

// Checks for CLI11 options; a failure reads "--size: expected ...".
CLI::Validator size_check();
CLI::Validator positive_whole_number_check();
// A frame rate (frame_rate.h).
CLI::Validator frame_rate_check();
CLI::Validator non_empty_check();

// --modules DIR.
CLI::Option* add_modules_option(CLI::App& command, std::string& folder);
// A song time (song_time.h) kept as text until the project is loaded.
CLI::Option* add_time_option(CLI::App& command, const std::string& name, std::string& text,
                             const std::string& description);
// What a TIME may be, for the end of a command's help.
const char* time_forms_help();

// The ticks of `text`, given to `option`; throws CLI::ValidationError (exit
// 2) naming the option and the problem.
int32_t resolve_time(const SongClockC& clock, const std::string& option, const std::string& text);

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
