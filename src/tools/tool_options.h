#pragma once
// What the subcommands share on their command lines: checks of option
// values, the options several of them take (--modules, times), and song times
// resolved once the project is loaded.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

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
