#include "tools/info_command.h"

#include <cstdio>

#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "tools/command.h"
#include "tools/project_printer.h"

namespace {
void box_to_stderr(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }
}  // namespace

int run_info_command(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kalindro info PROJECT.dmo\n", stderr);
    return EXIT_USAGE;
  }
  set_message_sink(box_to_stderr);
  ClassRegistryC registry;
  register_builtin_classes(registry);
  ProductionC production(&registry);
  const uint32_t status = production.load_from_file(argv[1]);
  print_production(production, stdout);
  set_message_sink(nullptr);
  return status == 0 ? 0 : 1;
}
