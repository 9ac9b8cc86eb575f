#pragma once
// The body of a playing run: setup dialog, loading window, effect modules,
// the built-in classes in their fixed order, music and project, the cursor,
// then the main loop. Every failure before the main loop ends the process
// through fatal_error with its text and exit code.
#include <string>

#include "player/entry_point.h"
#include "player/loading_window.h"
#include "plugin/class_registry.h"
#include "player/player_state.h"

// The windows around loading. The player's own are real windows; tests and
// headless runs put others in their place.
class StartupUiC {
 public:
  virtual ~StartupUiC() = default;
  // Modal; writes the choices into `state`. True for "play".
  virtual bool show_setup_dialog(PlayerStateC& state) = 0;
  // The loading window lives on a thread of its own until close.
  virtual void start_loading_window() = 0;
  // Load progress in percent; accepted and not shown.
  virtual void post_progress(int percent) = 0;
  // Ends the loading window's thread and waits for it.
  virtual void close_loading_window() = 0;
};

// The player's own: the setup dialog and the loading window (which show
// nothing in headless runs, see setup_dialog.h).
class DialogStartupUiC : public StartupUiC {
 public:
  bool show_setup_dialog(PlayerStateC& state) override;
  void start_loading_window() override;
  void post_progress(int percent) override;
  void close_loading_window() override;

 private:
  LoadingWindowC m_rLoadingWindow;
};

// Where a run finds what it plays: the embedded resources through `lookup`,
// module files (run modes 4 and 6) in `module_directory` (empty or ending in
// '/'), project and music files (modes 5 and 6) in the current directory.
struct StartupSourcesC {
  ResourceLookupT m_pLookup = get_resource;
  std::string m_sModuleDirectory;
};

// Registers, in their fixed order, the descriptors of the modules in the
// "plugins" folder, the built-in classes and the two effect modules (from
// the resources, or from files in modes 4 and 6). A module that does not
// load is fatal.
void register_all_classes(ClassRegistryC& registry, const StartupSourcesC& sources, int run_mode);

// Runs the whole sequence for `state`'s run mode and answers the main loop's
// result: 0 after "exit" in the setup dialog or a normal end.
int run_startup(StartupUiC& ui, PlayerStateC& state, const StartupSourcesC& sources);
