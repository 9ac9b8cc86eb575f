#pragma once
// Small parsers shared by the subcommands; each answers false on text that
// is not exactly what it reads.
#include <cstdint>
#include <string>
#include <vector>

bool parse_int(const std::string& text, int32_t& value);
// "WxH" with both sides positive.
bool parse_size(const std::string& text, int& width, int& height);
// "T1,T2,..." of integers.
bool parse_int_list(const std::string& text, std::vector<int32_t>& values);
// Installs a message sink that prints boxes as "Caption: text" on stderr, so
// command-line runs never open a window for them.
void print_boxes_to_stderr();
