#pragma once
// Mouse cursor visibility over the player's windows. Tracks a display count
// the way the start-up sequence expects: hiding lowers it, showing raises
// it, and the cursor is visible while the count is at least 0.

// Raises (show) or lowers (hide) the count and answers the new count.
int show_cursor(bool show);
