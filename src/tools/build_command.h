#pragma once
// kalindro build DESCRIPTION.json -o PROJECT.dmo [--modules DIR]
// Builds a project file from its description (docs/authoring.md). Errors
// name the place in the description; exit 1 on them, 2 on wrong usage.
class ClassRegistryC;

int run_build_command(int argc, char** argv);

// The same, with the classes `register_classes` adds (after the modules of
// --modules, as the player registers them): tests pass their own.
int run_build_command_with(int argc, char** argv, void (*register_classes)(ClassRegistryC&));
