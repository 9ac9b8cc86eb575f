#pragma once
// Shell completion for the `kalindro` tool, generated from its command-line
// app so it always knows the same subcommands and options.
#include <string>

namespace CLI {
class App;
}

// A bash script defining the completion of `kalindro`: subcommands, their
// options, folders after DIR options and files after FILE options and
// positional arguments.
std::string bash_completion_script(const CLI::App& tool);
