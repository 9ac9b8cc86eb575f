#pragma once
// kalindro play PROJECT [--music FILE] [--window WxH | --fullscreen WxH]
//                           [--start TIME]
// Plays a loose project (or a description, built in memory first) with the player's loop and no dialog. As a preview
// for authors it also takes keys: Space pauses and resumes, Left and Right
// seek one second (the music follows), Home restarts; Esc ends.
#include "tools/command.h"

void add_play_command(CLI::App& tool, ToolRunC& run);
