#include "tools/info_command.h"

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/production.h"
#include "tools/command.h"
#include "tools/project_printer.h"
#include "tools/tool_options.h"

int run_info_command(int argc, char** argv) {
  std::string project, modules;
  const std::string problem =
      parse_arguments(argc, argv, project, [&](const std::string& name, const std::string& value) -> std::string {
        if (name != "--modules") return "unexpected argument '" + name + "'";
        modules = value;
        return "";
      });
  if (!problem.empty() || project.empty()) {
    std::fprintf(stderr, "kalindro info: %s\nusage: kalindro info PROJECT.dmo [--modules DIR]\n",
                 problem.empty() ? "no project given" : problem.c_str());
    return EXIT_USAGE;
  }
  ClassRegistryC registry;
  if (!register_tool_classes(registry, modules, "info")) return 1;
  print_boxes_to_stderr();
  ProductionC production(&registry);
  const uint32_t status = production.load_from_file(project.c_str());
  print_production(production, stdout);
  set_message_sink(nullptr);
  return status == 0 ? 0 : 1;
}
