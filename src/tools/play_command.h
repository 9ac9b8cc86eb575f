#pragma once
// kalindro play PROJECT [--music FILE] [--window WxH | --fullscreen WxH]
//                       [--start TIME] [--loop FROM TO] [--watch]
// Plays a loose project (or a description, built in memory first) with the
// player's loop and no dialog. As a preview for authors it takes the keys of
// preview_controls.h, and with --watch it rebuilds on every saved change
// (play_watch.h).
#include "tools/command.h"

void add_play_command(CLI::App& tool, ToolRunC& run);
