// `kalindro capture` where no video encoder was built in: the subcommand is
// listed and says why it cannot run.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/capture_command.h"

namespace {
constexpr const char* WHY = "capture is Linux-only: this build has no video encoder (FFmpeg)";
}

void add_capture_command(CLI::App& tool, ToolRunC& run) {
  CLI::App* c = tool.add_subcommand("capture", std::string("draw a project into a video file (") + WHY + ")");
  c->allow_extras();
  c->callback([&run] {
    std::fprintf(stderr, "kalindro capture: %s\n", WHY);
    run.m_i32ExitCode = 1;
  });
}
