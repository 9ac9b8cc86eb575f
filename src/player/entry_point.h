#pragma once
// The player's entry point: the command line chooses between playing and
// writing the embedded resources out as files next to the executable.
#include <string>

#include "platform/resources.h"

constexpr int RUN_MODE_INVALID = -1;

// From main's argc/argv: no option or an unknown one is the normal mode; the
// six options are matched without regard to case. RUN_MODE_INVALID for more
// than one option.
int parse_run_mode(int argc, const char* const* argv);

// The directory part of `path` including its last '/'; empty when it has
// none, so that names joined to it are relative to the current directory.
std::string directory_of(const char* path);

// Where export modes write: the running executable's directory, or that of
// argv0 when /proc cannot tell.
std::string executable_directory(const char* argv0);

using ResourceLookupT = ResourceBytesC (*)(const char* type, const char* name);

// Writes the files of an export mode (1 to 3) into `directory` (empty or
// ending in '/'), modules first, each resource whole. Null when every file
// was written; otherwise the name of the first resource that was missing or
// could not be written in full. Files written before it stay; none after it
// is attempted.
const char* export_resources(int run_mode, const std::string& directory, ResourceLookupT lookup = get_resource);

// The whole entry point, returning the process exit code. Fatal errors do not
// return: they end the process through fatal_error.
int run_player(int argc, char** argv);
