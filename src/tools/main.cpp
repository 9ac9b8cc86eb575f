// kalindro <subcommand> ...: the production tool. Each subcommand is one line
// of the table below.
#include <cstdio>
#include <cstring>

#include "tools/build_command.h"
#include "tools/command.h"
#include "tools/dump_command.h"
#include "tools/info_command.h"
#include "tools/pack_command.h"
#include "tools/play_command.h"
#include "tools/render_command.h"

namespace {

struct SubcommandC {
  const char* m_sName;
  CommandFunctionT m_pRun;
  const char* m_sSummary;
};

constexpr SubcommandC SUBCOMMANDS[] = {
    {"build", run_build_command, "build a project file from its JSON description"},
    {"dump", run_dump_command, "write the JSON description of a project file"},
    {"info", run_info_command, "print a project as a readable tree"},
    {"pack", run_pack_command, "append a production's files to a copy of the player"},
    {"play", run_play_command, "play a loose project in a window, with preview keys"},
    {"render", run_render_command, "draw chosen frames of a project into PNG files"},
};

void print_usage(FILE* out) {
  std::fputs("usage: kalindro <subcommand> [arguments]\n\nsubcommands:\n", out);
  for (const SubcommandC& s : SUBCOMMANDS) std::fprintf(out, "  %-10s %s\n", s.m_sName, s.m_sSummary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(stderr);
    return EXIT_USAGE;
  }
  if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    print_usage(stdout);
    return 0;
  }
  for (const SubcommandC& s : SUBCOMMANDS) {
    if (std::strcmp(argv[1], s.m_sName) == 0) return s.m_pRun(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "kalindro: unknown subcommand '%s'\n\n", argv[1]);
  print_usage(stderr);
  return EXIT_USAGE;
}
