#pragma once
// Small parsers shared by the subcommands; each answers false on text that
// is not exactly what it reads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

bool parse_int(const std::string& text, int32_t& value);
// "WxH" with both sides positive.
bool parse_size(const std::string& text, int& width, int& height);
// "T1,T2,..." of integers.
bool parse_int_list(const std::string& text, std::vector<int32_t>& values);
// Walks the arguments after the subcommand's name: one positional argument
// and "--name value" or "-n value" pairs, each handed to `take` (which
// answers "" or what is wrong with it); the names listed in `switches` take
// no value and reach `take` with "". Answers the first problem, or "".
std::string parse_arguments(int argc, char** argv, std::string& positional,
                            const std::function<std::string(const std::string& name, const std::string& value)>& take,
                            const std::vector<std::string>& switches = {});
class ClassRegistryC;
using RegisterClassesT = void (*)(ClassRegistryC&);
// The classes a tool knows: the effect modules of `modules_dir` (none when
// empty) first, as the player registers them, then what `register_classes`
// adds (the built-in classes unless a test says otherwise). False, after a
// message on stderr naming `tool`, when the folder does not exist.
bool register_tool_classes(ClassRegistryC& registry, const std::string& modules_dir, const char* tool,
                           RegisterClassesT register_classes = nullptr);
// Installs a message sink that prints boxes as "Caption: text" on stderr, so
// command-line runs never open a window for them.
void print_boxes_to_stderr();
