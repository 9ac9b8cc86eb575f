#include "tools/build_command.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "timeline/composition.h"
#include "timeline/composition_walk.h"
#include "timeline/timeline_layer.h"
#include "plugin/imported_file.h"
#include "tools/command.h"
#include "tools/description_reader.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {

struct BuildOptionsC {
  std::string m_sDescription;
  std::string m_sOutput;
  std::string m_sModules;
};

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "kalindro build: %s\n"
               "usage: kalindro build DESCRIPTION.json -o PROJECT.dmo [--modules DIR]\n",
               problem.c_str());
  return EXIT_USAGE;
}

}  // namespace

int run_build_command_with(int argc, char** argv, void (*register_classes)(ClassRegistryC&)) {
  BuildOptionsC o;
  const std::string problem =
      parse_arguments(argc, argv, o.m_sDescription, [&](const std::string& name, const std::string& value) {
        if (name == "-o" || name == "--output") {
          o.m_sOutput = value;
        } else if (name == "--modules") {
          o.m_sModules = value;
        } else {
          return "unexpected argument '" + name + "'";
        }
        return std::string();
      });
  if (!problem.empty()) return usage(problem);
  if (o.m_sDescription.empty()) return usage("no description given");
  if (o.m_sOutput.empty()) return usage("no -o PROJECT.dmo given");

  ClassRegistryC registry;
  if (!register_tool_classes(registry, o.m_sModules, "build", register_classes)) return 1;

  JsonT description;
  std::string read_problem;
  if (!read_description_file(o.m_sDescription, description, read_problem)) {
    std::fprintf(stderr, "kalindro build: %s: %s\n", o.m_sDescription.c_str(), read_problem.c_str());
    return 1;
  }
  ProductionC production(&registry);
  const fs::path base = fs::path(o.m_sDescription).parent_path();
  const std::string error = build_from_description(description, base.empty() ? fs::path(".") : base, production);
  if (!error.empty()) {
    std::fprintf(stderr, "kalindro build: %s: %s\n", o.m_sDescription.c_str(), error.c_str());
    return 1;
  }
  std::error_code ec;
  const fs::path out_folder = fs::path(o.m_sOutput).parent_path();
  if (!out_folder.empty()) fs::create_directories(out_folder, ec);
  if (production.save_to_file(o.m_sOutput.c_str()) != 0) {
    std::fprintf(stderr, "kalindro build: cannot write \"%s\"\n", o.m_sOutput.c_str());
    return 1;
  }
  const CompositionC* c = production.get_composition();
  int effects = 0;
  for_each_effect(*c, [&](const EffectC&) { ++effects; });
  std::printf("kalindro build: wrote %s: %d files, %d layers, %d effects\n", o.m_sOutput.c_str(),
              production.get_file_list()->get_handle_count(), c->get_layer_count(), effects);
  return 0;
}

int run_build_command(int argc, char** argv) { return run_build_command_with(argc, argv, register_builtin_classes); }
