#pragma once
// kalindro play PROJECT.dmo [--music FILE] [--window WxH | --fullscreen WxH]
//                           [--start TICK]
// Plays a loose project with the player's loop and no dialog. As a preview
// for authors it also takes keys: Space pauses and resumes, Left and Right
// seek one second (the music follows), Home restarts; Esc ends.
int run_play_command(int argc, char** argv);
