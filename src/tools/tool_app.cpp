/*
 * Builds the kalindro command-line parser, runs the chosen subcommand and turns the outcome into
 * an exit status. run_tool registers each command in COMMANDS, then completion and help. It
 * refuses an unknown first word before parsing, then calls CLI11's parse. During the parse, the
 * chosen subcommand's callback stores its status in the shared ToolRunC. A CLI::ParseError,
 * including a ValidationError thrown from a callback, goes to report. report prints help and
 * version on stdout and rewrites any other error as one line that names the command.
 */
#include "tools/tool_app.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/bench_command.h"
#include "tools/build_command.h"
#include "tools/capture_command.h"
#include "tools/completion.h"
#include "tools/dump_command.h"
#include "tools/info_command.h"
#include "tools/pack_command.h"
#include "tools/play_command.h"
#include "tools/render_command.h"

namespace {

// Registered in this order, and each one receives the same ToolRunC.
constexpr AddCommandT COMMANDS[] = {add_bench_command, add_build_command, add_capture_command, add_dump_command,  add_info_command,
                                    add_pack_command,  add_play_command,    add_render_command};

void add_help_command(CLI::App& tool) {
  auto name = std::make_shared<std::string>();
  // Added before the names are gathered, so the list also holds help itself and every subcommand
  // added earlier.
  CLI::App* c = tool.add_subcommand("help", "print the help of the tool or of one subcommand");
  std::vector<std::string> names;
  // A filter that accepts every subcommand makes get_subcommands return all of them, not only the
  // ones the command line chose.
  for (const CLI::App* sub : tool.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
  // Optional: an empty name prints the tool's own help.
  c->add_option("SUBCOMMAND", *name, "the subcommand to explain")->type_name("")->check(CLI::IsMember(names));
  c->callback([name, &tool] {
    // The tool's own help: help() would delegate to this subcommand.
    std::cout << (name->empty() ? tool.get_formatter()->make_help(&tool, tool.get_name(), CLI::AppFormatMode::Normal)
                                : tool.get_subcommand(*name)->help(tool.get_name()));
  });
}

void add_completion_command(CLI::App& tool) {
  auto shell = std::make_shared<std::string>();
  CLI::App* c = tool.add_subcommand("completion", "print a shell completion script");
  // Only bash is accepted, so the callback never needs to read the value.
  c->add_option("SHELL", *shell, "the shell (bash)")->type_name("")->required()->check(CLI::IsMember({"bash"}));
  c->footer("Load it with: source <(kalindro completion bash)");
  // The callback holds the parsed value's storage for as long as the option lives.
  c->callback([shell, &tool] { std::cout << bash_completion_script(tool); });
}

// The subcommand the command line chose, or the tool itself.
const CLI::App& chosen_command(const CLI::App& tool) {
  // Without a filter, get_subcommands gives only the chosen subcommands; require_subcommand(1)
  // allows at most one.
  const std::vector<CLI::App*> chosen = tool.get_subcommands();
  return chosen.empty() ? tool : *chosen.front();
}

std::string command_name(const CLI::App& tool, const CLI::App& command) {
  // Gives "kalindro" for the tool and, for example, "kalindro render" for a subcommand.
  return &command == &tool ? tool.get_name() : tool.get_name() + " " + command.get_name();
}

// What was wrong with the command line, in words that name the option.
// Arguments left over take precedence: an unknown option is more often a
// typing slip than the required option that seems to be missing.
std::string usage_problem(const CLI::App& command, const CLI::ParseError& error) {
  const std::vector<std::string> extras = command.remaining();
  if (!extras.empty()) {
    const std::string& first = extras.front();
    // A lone "-" counts as an argument, not an option. For example, "--frm" gives "unknown option:
    // --frm".
    return first.size() > 1 && first[0] == '-' ? "unknown option: " + first : "unexpected argument '" + first + "'";
  }
  const std::string text = error.what();
  if (error.get_name() == "ArgumentMismatch") {
    // The option's name is the text before the first colon. The checks below match the wording of
    // CLI11's mismatch messages, and any other text passes through unchanged.
    const std::string option = text.substr(0, text.find(':'));
    if (text.ends_with(" missing")) return option + " needs a value";
    if (text.find(": At Most ") != std::string::npos) return option + " is given more than once";
  }
  if (error.get_name() == "RequiredError" && text == "A subcommand is required") return "no subcommand given";
  return text;
}

int report(const CLI::App& tool, const CLI::ParseError& error) {
  // tool.exit prints the help or the version and returns 0.
  if (error.get_exit_code() == 0) return tool.exit(error);  // help or version, on stdout
  const CLI::App& command = chosen_command(tool);
  const std::string name = command_name(tool, command);
  std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", name.c_str(),
               usage_problem(command, error).c_str(), name.c_str());
  // A wrong command line exits with EXIT_USAGE, which is distinct from the 1 of a command that
  // failed.
  return EXIT_USAGE;
}

}  // namespace

int run_tool(int argc, char** argv, RegisterClassesT register_classes) {
  CLI::App tool("kalindro: build, inspect, draw, capture, play and pack Kalindro productions.", "kalindro");
  tool.get_formatter()->label("Usage", "usage");
  tool.get_formatter()->column_width(26);
  tool.set_help_flag("-h,--help", "print this help and exit");
  tool.set_version_flag("--version", "kalindro " KALINDRO_VERSION, "print the version and exit");
  // Exactly one subcommand per run.
  tool.require_subcommand(1);
  ToolRunC run{register_classes, 0};
  for (AddCommandT add : COMMANDS) add(tool, run);
  add_completion_command(tool);
  add_help_command(tool);
  tool.footer("Run 'kalindro SUBCOMMAND --help' for the options of a subcommand. Exit status: 0 done, 1 failed, "
              "2 wrong command line.");

  // With no arguments at all, the help goes to stderr as a usage error.
  if (argc < 2) {
    std::cerr << tool.help();
    return EXIT_USAGE;
  }
  // Checked before parsing, so the name is not taken for a stray argument.
  const std::string first = argv[1];
  // An empty first argument makes first[0] the terminating null character, so it counts as an
  // unknown subcommand.
  if (first[0] != '-' && tool.get_subcommands([&](const CLI::App* s) { return s->get_name() == first; }).empty()) {
    std::fprintf(stderr, "kalindro: unknown subcommand '%s'\n\n", first.c_str());
    std::cerr << tool.help();
    return EXIT_USAGE;
  }
  try {
    tool.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return report(tool, error);
  }
  // Zero unless the chosen subcommand's callback set another status; help and completion leave it
  // at zero.
  return run.m_i32ExitCode;
}
