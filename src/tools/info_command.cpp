/*
 * Implements the `info` subcommand. It registers the classes and opens a project or description
 * through open_production. It then prints a readable tree, the same tree as JSON, or only the
 * markers. A partial load still prints what loaded, while a FAILED open prints nothing. The exit
 * code is 0 only for a complete load.
 */
#include "tools/info_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "authoring/project_json.h"
#include "authoring/project_printer.h"
#include "authoring/song_time.h"
#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/production.h"
#include "timeline/composition.h"
#include "tools/production_source.h"
#include "tools/tool_options.h"

namespace {

struct InfoOptionsC {
  std::string m_sProject;
  std::string m_sModules;
  bool m_bJson = false;
  bool m_bMarkers = false;
};

// One line a marker: tick, time and name.
void print_markers(const CompositionC& composition, FILE* out) {
  // The clock supplies both the markers and their time text. %10d and %10s right-align the tick
  // and the time in ten-column fields.
  const SongClockC clock(composition);
  for (const TimeMarkerC& m : clock.get_markers())
    std::fprintf(out, "%10d  %10s  \"%s\"\n", m.m_i32Time, clock.format(m.m_i32Time).c_str(), m.m_sName.c_str());
}

int info(const InfoOptionsC& o, const ToolRunC& run) {
  ClassRegistryC registry;
  if (!register_tool_classes(registry, o.m_sModules, "info", run.m_pRegisterClasses)) return 1;
  print_boxes_to_stderr();
  ProductionC production(&registry);
  const OpenResultE opened = open_production(production, o.m_sProject, "info");
  set_message_sink(nullptr);
  // A file that is no project has no tree to show: the error says it all.
  if (opened == OpenResultE::FAILED) return 1;
  const CompositionC* composition = production.get_composition();
  if (o.m_bJson) {
    // With --markers and no composition, an empty JSON array is printed, so the output is still a
    // JSON array.
    const JsonT tree = o.m_bMarkers ? (composition ? markers_to_json(*composition) : JsonT::array())
                                    : production_to_json(production);
    const std::string text = format_description(tree);
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else if (o.m_bMarkers) {
    // Plain --markers with no composition prints nothing.
    if (composition) print_markers(*composition, stdout);
  } else {
    print_production(production, stdout);
  }
  // A partial load, neither OK nor FAILED, has printed its tree above but still exits 1.
  return opened == OpenResultE::OK ? 0 : 1;
}

}  // namespace

void add_info_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<InfoOptionsC>();
  CLI::App* c = tool.add_subcommand("info", "print a project as a readable tree, or as JSON");
  c->add_option("PROJECT", o->m_sProject, "the project file, or a description (.json) built in memory first")->type_name("")->required();
  c->add_flag("--json", o->m_bJson, "print the same tree as JSON, for scripts");
  c->add_flag("--markers", o->m_bMarkers, "print only the markers: tick, time (M:SS.mmm) and name");
  add_modules_option(*c, o->m_sModules);
  c->callback([o, &run] { run.m_i32ExitCode = info(*o, run); });
}
