#include "player/startup.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "io/whole_file.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "platform/shared_library.h"
#include "player/fatal_error.h"
#include "player/player.h"
#include "player/resolution_table.h"
#include "player/setup_dialog.h"
#include "plugin/plugin_module.h"
#include "project/builtin_classes.h"

namespace {

// The effect modules the player carries, in registration order.
constexpr const char* EFFECT_MODULES[] = {"blurplugin" KALINDRO_MODULE_SUFFIX, "plasma" KALINDRO_MODULE_SUFFIX};

bool modules_from_disk(int run_mode) {
  return run_mode == RUN_MODE_MODULES_FROM_DISK || run_mode == RUN_MODE_ALL_FROM_DISK;
}
bool data_from_disk(int run_mode) {
  return run_mode == RUN_MODE_DATA_FROM_DISK || run_mode == RUN_MODE_ALL_FROM_DISK;
}

// Start-up timing counts from the player's static initialisation, the
// earliest point its own code runs.
const int64_t g_i64ProcessStartNs = monotonic_ns();

double ms_between(int64_t from, int64_t to) { return static_cast<double>(to - from) / 1e6; }

// Modules and the music block live until the process ends: the registry's
// descriptors and the music stream point into them.
std::vector<std::unique_ptr<PluginModuleC>>& loaded_modules() {
  static std::vector<std::unique_ptr<PluginModuleC>> modules;
  return modules;
}

[[noreturn]] void fail_to_load(const char* module_name) {
  char text[512];
  std::snprintf(text, sizeof text, "%s failed to be loaded.", module_name);
  fatal_error(text, 1);
}

// A carried module is the player's own: it needs only its class exports,
// its version is not asked, and its classes count as built in.
void register_module(ClassRegistryC& registry, const char* name, const StartupSourcesC& sources, int run_mode) {
  auto module = std::make_unique<PluginModuleC>();
  bool loaded = false;
  if (modules_from_disk(run_mode)) {
    loaded = module->load_module((sources.m_sModuleDirectory + name).c_str(), ModuleExportsE::CLASSES_ONLY);
  } else {
    const ResourceBytesC bytes = sources.m_pLookup("DLL", name);
    SharedLibraryC library;
    loaded = bytes.m_pData != nullptr && library.open_memory(name, bytes.m_pData, bytes.m_uiSize) &&
             module->bind_module(std::move(library), ModuleExportsE::CLASSES_ONLY);
  }
  if (!loaded) fail_to_load(name);
  // The count is asked again before every step. A null descriptor would
  // crash every later lookup, so it is left out.
  for (int i = 0; i < module->query_class_count(); ++i) {
    if (PluginClass::ClassDescC* desc = module->query_class_desc(i)) registry.add_descriptor(desc);
  }
  loaded_modules().push_back(std::move(module));
}

// The music read from a file stays until the process ends: the stream
// plays from it.
std::vector<uint8_t>& music_block() {
  static std::vector<uint8_t> block;
  return block;
}

void load_music_and_project(PlayerC& player, const StartupSourcesC& sources, int run_mode) {
  uint32_t status = 0;
  if (data_from_disk(run_mode)) {
    std::vector<uint8_t>& music = music_block();
    if (read_whole_file("music.mp3", music) != ReadFileE::OK) fatal_error("loading music failed.", 10);
    player.set_music_data(music.data(), static_cast<int>(music.size()));
    status = player.load_from_file("demo.dmo");
  } else {
    const ResourceBytesC music = sources.m_pLookup("MP3", "music");
    player.set_music_data(music.m_pData, static_cast<int>(music.m_uiSize));
    const ResourceBytesC project = sources.m_pLookup("DMO", "demo");
    status = player.load_from_memory(project.m_pData, project.m_uiSize);
  }
  if (status != 0) fatal_error("loading demo failed.", 10);
}

}  // namespace

bool DialogStartupUiC::show_setup_dialog(PlayerStateC& state) {
  SetupChoiceC choice{state.m_bFullScreen, state.m_i32ResolutionIndex};
  if (!::show_setup_dialog(choice)) return false;
  state.m_bFullScreen = choice.m_bFullscreen;
  state.m_i32ResolutionIndex = choice.m_i32ResolutionIndex;
  return true;
}

void DialogStartupUiC::start_loading_window() { m_rLoadingWindow.start(); }
void DialogStartupUiC::post_progress(int percent) { m_rLoadingWindow.post_progress(percent); }
void DialogStartupUiC::close_loading_window() { m_rLoadingWindow.quit_and_wait(); }

void register_all_classes(ClassRegistryC& registry, const StartupSourcesC& sources, int run_mode) {
  registry.load_modules("plugins");
  // The sound library is part of the engine here: nothing to load or bind.
  register_engine_classes(registry);
  for (const char* name : EFFECT_MODULES) register_module(registry, name, sources, run_mode);
}

int run_startup(StartupUiC& ui, PlayerStateC& state, const StartupSourcesC& sources) {
  if (!ui.show_setup_dialog(state)) return 0;
  ui.start_loading_window();

  int result = 0;
  {
    const int64_t begun = monotonic_ns();
    // Maps the appended archive, which any lookup does on first use.
    if (!modules_from_disk(state.m_i32RunMode) || !data_from_disk(state.m_i32RunMode)) sources.m_pLookup("DMO", "demo");
    const int64_t archive = monotonic_ns();
    PlayerC player;
    register_all_classes(player.get_registry(), sources, state.m_i32RunMode);
    const int64_t modules = monotonic_ns();

    if (!player.init(nullptr, state.m_bFullScreen)) fatal_error("Player failed to initialize.", 3);
    player.set_screen_size(640, 480);
    if (const ResolutionC* size = find_resolution(state.m_i32ResolutionIndex)) {
      player.set_screen_size(size->m_i32Width, size->m_i32Height);
    }
    player.set_progress_callback([&ui](float progress) { ui.post_progress(static_cast<int>(progress)); });

    load_music_and_project(player, sources, state.m_i32RunMode);
    const int64_t loaded = monotonic_ns();
    player.set_first_frame_callback([=](const PlayerC::RunStartTimesC& run) {
      // "windows" is the window system's start, which hiding the cursor
      // brings about before the run.
      debug_printf("Start-up: %.1f ms to the first frame: before %.1f ms, archive %.1f ms, modules %.1f ms, load %.1f ms, "
                   "windows %.1f ms, music %.1f ms, device %.1f ms, first frame %.1f ms\n",
                   ms_between(g_i64ProcessStartNs, run.m_i64Shown), ms_between(g_i64ProcessStartNs, begun),
                   ms_between(begun, archive), ms_between(archive, modules), ms_between(modules, loaded),
                   ms_between(loaded, run.m_i64Begun), ms_between(run.m_i64Begun, run.m_i64MusicOpen),
                   ms_between(run.m_i64MusicOpen, run.m_i64Ready), ms_between(run.m_i64Ready, run.m_i64Shown));
    });
    ui.close_loading_window();

    int count = show_cursor(false);
    for (int i = 0; i < 100 && count > 0; ++i) count = show_cursor(false);
    result = player.run();
    count = show_cursor(true);
    for (int i = 0; i < 100 && count < 0; ++i) count = show_cursor(true);
  }
  return result;
}
