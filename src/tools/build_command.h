#pragma once
// kalindro build DESCRIPTION.json -o PROJECT.dmo [--modules DIR]
// Builds a project file from its description (docs/authoring.md). Errors
// name the place in the description; exit 1 on them, 2 on wrong usage.
#include "tools/command.h"

void add_build_command(CLI::App& tool, ToolRunC& run);
