#pragma once
// kalindro dump [--json] PROJECT.dmo [-o DESCRIPTION.json] [--files DIR] [--modules DIR]
// Writes the description of a project (docs/authoring.md) to stdout or a
// file, and the files stored in the project into a folder beside it, then
// checks that building the description gives the same project back.
#include "tools/command.h"

void add_dump_command(CLI::App& tool, ToolRunC& run);
