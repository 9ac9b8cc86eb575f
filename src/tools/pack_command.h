#pragma once
// kalindro pack --player PLAYER --project DEMO --music MUSIC [--module FILE]... -o OUT
// Writes a copy of the player with the production's files appended as its
// resource archive, replacing any archive the player already carried.
#include "tools/command.h"

void add_pack_command(CLI::App& tool, ToolRunC& run);
