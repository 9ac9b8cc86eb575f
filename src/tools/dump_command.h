#pragma once
// kalindro dump [--json] PROJECT.dmo [-o DESCRIPTION.json] [--files DIR] [--modules DIR]
// Writes the description of a project (docs/authoring.md) to stdout or a
// file, and the files stored in the project into a folder beside it, then
// checks that building the description gives the same project back.
class ClassRegistryC;

int run_dump_command(int argc, char** argv);

// The same, with the classes `register_classes` adds after the modules.
int run_dump_command_with(int argc, char** argv, void (*register_classes)(ClassRegistryC&));
