/*
 * Hands argc, argv and the exit code straight to run_player.
 */
#include "player/entry_point.h"

int main(int argc, char** argv) { return run_player(argc, argv); }
