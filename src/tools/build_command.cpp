/*
 * Turns a JSON description into a saved project file for the `build` subcommand. add_build_command
 * binds the options into a shared BuildOptionsC that the callback captures, so the values outlive
 * the setup call and are filled in by parsing before build runs. build registers the classes,
 * builds the production in memory, makes the output folder, saves, and prints counts of files,
 * layers and effects. Each failure prints its reason and returns 1.
 */
#include "tools/build_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin/class_registry.h"
#include "project/production.h"
#include "timeline/composition.h"
#include "timeline/composition_walk.h"
#include "timeline/timeline_layer.h"
#include "plugin/imported_file.h"
#include "tools/production_source.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {

struct BuildOptionsC {
  std::string m_sDescription;
  std::string m_sOutput;
  std::string m_sModules;
};

int build(const BuildOptionsC& o, const ToolRunC& run) {
  ClassRegistryC registry;
  if (!register_tool_classes(registry, o.m_sModules, "build", run.m_pRegisterClasses)) return 1;

  ProductionC production(&registry);
  if (!build_description(production, o.m_sDescription, "build")) return 1;
  std::error_code ec;
  const fs::path out_folder = fs::path(o.m_sOutput).parent_path();
  // An error making the folder stays in ec and is not checked; when the folder is still missing,
  // the save below fails and is what reports it.
  if (!out_folder.empty()) fs::create_directories(out_folder, ec);
  if (production.save_to_file(o.m_sOutput.c_str()) != 0) {
    std::fprintf(stderr, "kalindro build: cannot write \"%s\": %s\n", o.m_sOutput.c_str(), std::strerror(errno));
    return 1;
  }
  const CompositionC* c = production.get_composition();
  int effects = 0;
  // Effects are counted by walking the whole composition with for_each_effect, while files and
  // layers are read as stored counts.
  for_each_effect(*c, [&](const EffectC&) { ++effects; });
  std::printf("kalindro build: wrote %s: %d files, %d layers, %d effects\n", o.m_sOutput.c_str(),
              production.get_file_list()->get_handle_count(), c->get_layer_count(), effects);
  return 0;
}

}  // namespace

void add_build_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<BuildOptionsC>();
  CLI::App* c = tool.add_subcommand("build", "build a project file from its JSON description");
  c->add_option("DESCRIPTION", o->m_sDescription, "the description (JSON, see docs/authoring.md)")->type_name("")->required();
  c->add_option("-o,--output", o->m_sOutput, "the project file to write (its folder is made when missing)")
      ->type_name("FILE")
      ->required()
      ->check(non_empty_check());
  add_modules_option(*c, o->m_sModules);
  c->footer("Relative file paths in the description are read from the description's folder. A terminal shows "
            "progress while files are imported.");
  // CLI11 callbacks return nothing, so the exit code goes into the shared ToolRunC for the tool to
  // return.
  c->callback([o, &run] { run.m_i32ExitCode = build(*o, run); });
}
