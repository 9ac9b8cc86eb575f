#pragma once
// The one way a failure before the main loop ends the process: a message box
// captioned "Fatal Error" with the warning icon, then exit with `exit_code`.
// Callers format their text first; 512 bytes hold every text in use.
[[noreturn]] void fatal_error(const char* text, int exit_code);
