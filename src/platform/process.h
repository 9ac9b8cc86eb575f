#pragma once
// Facts about the running process that each system tells its own way.
#include <string>

// The full path of the running executable (UTF-8); empty when the system
// cannot tell.
std::string executable_path();

// The most memory the process has held in RAM so far, in KiB.
long peak_resident_kb();

// True for the characters that end a folder name in a path: '/', and on
// Windows '\\' as well.
bool is_path_separator(char c);
