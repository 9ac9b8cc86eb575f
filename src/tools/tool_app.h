#pragma once
// The `kalindro` tool: its subcommands under one command-line parser, so
// that help, version, errors and exit codes follow the same rules
// everywhere. `kalindro --help`, `--version` and `SUBCOMMAND --help` print
// to stdout and exit 0; a wrong command line names the option and the
// problem on stderr and exits 2; a command that fails exits 1.
#include "tools/command.h"

// argv[0] is the program; `register_classes` as in ToolRunC.
int run_tool(int argc, char** argv, RegisterClassesT register_classes = nullptr);
