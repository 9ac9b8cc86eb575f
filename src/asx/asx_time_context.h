#pragma once
// The time context the scene importer converts custom-attribute keys with:
// the one the most recently initialized "ASX Player" recorded, or the
// default (120 beats per minute, 4 units per beat) before any was. Process
// wide, main thread only.
class TimeBaseC;

// Copies tempo and state from `time_base` (null: the default) and marks
// that a player has been initialized.
void asx_record_player_time_base(const TimeBaseC* time_base);
// Whether any "ASX Player" has been initialized in this process.
bool asx_player_was_initialized();
// The recorded context, or the default one.
const TimeBaseC& asx_import_time_base();
// The default context alone (also what the player uses without one).
const TimeBaseC& asx_default_time_base();
// Back to the state at start-up (tests).
void asx_reset_time_context();
