/*
 * Chooses from the command line between playing and writing the embedded resources to disk.
 * parse_run_mode matches the one argument against OPTIONS, and run_player stores the mode in the
 * shared player state. An export mode runs export_resources into the executable's directory and
 * reports the first failing resource through fatal_error. Any other mode builds the dialog UI and
 * the startup sources and hands over to run_startup.
 */
#include "player/entry_point.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "io/whole_file.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "player/fatal_error.h"
#include "player/player_state.h"
#include "player/startup.h"

namespace {

struct OptionC {
  const char* m_sText;
  int m_i32Mode;
};

// Tested in this order.
constexpr OptionC OPTIONS[] = {
    {"/ed", RUN_MODE_EXPORT_MODULES},    {"/em", RUN_MODE_EXPORT_DATA},    {"/ea", RUN_MODE_EXPORT_ALL},
    {"/sd", RUN_MODE_MODULES_FROM_DISK}, {"/sm", RUN_MODE_DATA_FROM_DISK}, {"/sa", RUN_MODE_ALL_FROM_DISK},
};

struct ExportC {
  const char* m_sType;
  const char* m_sName;      // resource name, also the name reported on failure
  const char* m_sFileName;  // written next to the executable
};

// On this platform the sound library is a system library, so only the two
// effect modules travel as module resources.
constexpr ExportC MODULE_EXPORTS[] = {
    {"DLL", "blurplugin" KALINDRO_MODULE_SUFFIX, "blurplugin" KALINDRO_MODULE_SUFFIX},
    {"DLL", "plasma" KALINDRO_MODULE_SUFFIX, "plasma" KALINDRO_MODULE_SUFFIX},
};
constexpr ExportC DATA_EXPORTS[] = {
    {"DMO", "demo", "demo.dmo"},
    {"MP3", "music", "music.mp3"},
};

// Looks the resource up and writes it to the directory followed by the file name. A missing
// resource, a path that does not fit in PATH_MAX bytes, or a failed write each give false.
bool export_one(const ExportC& item, const std::string& directory, ResourceLookupT lookup) {
  const ResourceBytesC bytes = lookup(item.m_sType, item.m_sName);
  if (bytes.m_pData == nullptr) return false;
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s%s", directory.c_str(), item.m_sFileName);
  // snprintf returns the length it would have written, so a length at or above the buffer size
  // means the path was cut off and is refused.
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) return false;
  return write_whole_file(path, bytes.m_pData, bytes.m_uiSize) == WriteFileE::OK;
}

// Stops at the first failure and returns that item's resource name, or nullptr when every item was
// written.
template <size_t N>
const char* export_all(const ExportC (&items)[N], const std::string& directory, ResourceLookupT lookup) {
  for (const ExportC& item : items) {
    if (!export_one(item, directory, lookup)) return item.m_sName;
  }
  return nullptr;
}

// Relies on the three export modes being numbered consecutively from RUN_MODE_EXPORT_MODULES to
// RUN_MODE_EXPORT_ALL.
bool is_export_mode(int run_mode) { return run_mode >= RUN_MODE_EXPORT_MODULES && run_mode <= RUN_MODE_EXPORT_ALL; }

}  // namespace

int parse_run_mode(int argc, const char* const* argv) {
  // More than one argument after the program name is invalid; argc of 0 or 1 means normal play.
  if (argc > 2) return RUN_MODE_INVALID;
  if (argc < 2 || argv[1] == nullptr) return RUN_MODE_NORMAL;
  for (const OptionC& option : OPTIONS) {
    if (strcasecmp(argv[1], option.m_sText) == 0) return option.m_i32Mode;
  }
  // An unrecognised single argument is not an error: it falls back to normal play.
  return RUN_MODE_NORMAL;
}

std::string directory_of(const char* path) {
  if (path == nullptr) return {};
  const char* end = path + std::strlen(path);
  while (end > path && !is_path_separator(end[-1])) --end;
  return std::string(path, end);
}

std::string executable_directory(const char* argv0) {
  const std::string path = executable_path();
  // An empty executable_path means the platform could not tell, and argv[0] is used instead.
  return path.empty() ? directory_of(argv0) : directory_of(path.c_str());
}

const char* export_resources(int run_mode, const std::string& directory, ResourceLookupT lookup) {
  // /ea passes both tests, so modules are written before data.
  if (run_mode == RUN_MODE_EXPORT_MODULES || run_mode == RUN_MODE_EXPORT_ALL) {
    if (const char* failed = export_all(MODULE_EXPORTS, directory, lookup)) return failed;
  }
  if (run_mode == RUN_MODE_EXPORT_DATA || run_mode == RUN_MODE_EXPORT_ALL) {
    if (const char* failed = export_all(DATA_EXPORTS, directory, lookup)) return failed;
  }
  return nullptr;
}

int run_player(int argc, char** argv) {
  const int run_mode = parse_run_mode(argc, argv);
  // fatal_error does not return, so an invalid mode never reaches the player state.
  if (run_mode == RUN_MODE_INVALID) fatal_error("Invalid command-line parameters.", 1);
  g_rPlayerState.m_i32RunMode = run_mode;
  if (is_export_mode(run_mode)) {
    // argc may be 0, and then argv[0] is not read.
    const char* failed = export_resources(run_mode, executable_directory(argc > 0 ? argv[0] : nullptr));
    if (failed != nullptr) {
      char text[512];
      std::snprintf(text, sizeof text, "%s failed to be exported.", failed);
      fatal_error(text, 1);
    }
    return 0;
  }
  DialogStartupUiC ui;
  StartupSourcesC sources;
  // Modules are looked for in the same directory that exports are written to.
  sources.m_sModuleDirectory = executable_directory(argc > 0 ? argv[0] : nullptr);
  return run_startup(ui, g_rPlayerState, sources);
}
