#pragma once
// kalindro info PROJECT [--json] [--markers]: the project as a readable tree,
// as JSON with --json, or only its markers with --markers; load errors on
// stderr and exit 1 when the load fails (the part that loaded is printed).
// PROJECT is a project file or a description (.json), built in memory first.
#include "tools/command.h"

void add_info_command(CLI::App& tool, ToolRunC& run);
