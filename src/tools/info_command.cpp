#include "tools/info_command.h"

#include <cstdio>

#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "tools/command.h"
#include "tools/project_printer.h"
#include "tools/tool_options.h"

int run_info_command(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kalindro info PROJECT.dmo\n", stderr);
    return EXIT_USAGE;
  }
  print_boxes_to_stderr();
  ClassRegistryC registry;
  register_builtin_classes(registry);
  ProductionC production(&registry);
  const uint32_t status = production.load_from_file(argv[1]);
  print_production(production, stdout);
  set_message_sink(nullptr);
  return status == 0 ? 0 : 1;
}
