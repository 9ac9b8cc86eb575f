#pragma once
// kalindro capture PROJECT [--music FILE] [--size WxH] [--fps F] [--from T]
//                  [--to T] [--crf N] [--codec C] -o OUT.mp4|.mkv|.webm
// Draws the frames `render` would draw for the same sequence and writes them
// with the project's music into one video file.
// PROJECT is a project file or a description (.json), built in memory first.
#include "tools/command.h"

void add_capture_command(CLI::App& tool, ToolRunC& run);
