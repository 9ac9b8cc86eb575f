#pragma once
// kalindro bench PROJECT [--from T0 --to T1 | --part MARKER] [--frames N] [--size WxH] [--csv FILE] [--effects]
// Draws N frames of the player's own frame, spread evenly over the span, in
// a hidden window as fast as the device allows (one buffer swap a frame, no
// pacing), and prints the frame times, the load split into chunk walk,
// picture decode and texture upload, peak memory against the decoded
// textures, and the GL implementation in use. --effects adds the CPU time
// of each effect's drawing.
// PROJECT is a project file or a description (.json), built in memory first.
#include "tools/command.h"

void add_bench_command(CLI::App& tool, ToolRunC& run);
