#pragma once
// kalindro render PROJECT --at T1,T2,... [--size WxH] --out DIR
// kalindro render PROJECT [--from T0] --to T1 --fps F [--size WxH] --out DIR
// Draws frames exactly as the player's main loop does at those song times
// (song_time.h), in a hidden window, and writes them as PNG: DIR/tick_T.png
// for --at, with T in ticks, and DIR/frame_NNNNN.png for a sequence (times
// T0 <= t < T1 at F frames per second of song time).
// PROJECT is a project file or a description (.json), built in memory first.
#include "tools/command.h"

void add_render_command(CLI::App& tool, ToolRunC& run);
