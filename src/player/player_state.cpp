/*
 * Defines the single process-wide player state, starting at its defaults.
 */
#include "player/player_state.h"

PlayerStateC g_rPlayerState;
