/*
 * Writes a bash completion script for the `kalindro` tool from its CLI11 definition.
 * bash_completion_script emits a fixed prelude, then one case branch per command from
 * command_branch: the tool itself under '' and each subcommand under its name. Each branch lists
 * the option names, what each valued option completes to via value_kind, and what positionals
 * complete to. At completion time the script takes the first word not starting with - as the
 * subcommand, picks its branch, and completes an option's value, an option name or a positional.
 */
#include "tools/completion.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace {

// Joins with single spaces; an empty list gives an empty string.
std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::vector<std::string> subcommand_names(const CLI::App& tool) {
  std::vector<std::string> names;
  // The filter accepts every subcommand, so hidden ones are listed too.
  for (const CLI::App* sub : tool.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
  return names;
}

// What a value of `option` completes to: "dir", "file", "none" or
// "words:W1 W2 ..." (see _kalindro_values in the script). A value checked
// against a set ("SHELL:{bash}") completes to its members.
std::string value_kind(const CLI::Option* option) {
  // A type name "SHELL:{bash,zsh}" gives "words:bash zsh": the text between ":{" and the final "}"
  // with commas turned into spaces.
  const std::string type = option->get_type_name();
  const size_t set = type.find(":{");
  if (set != std::string::npos && type.back() == '}') {
    std::string words = type.substr(set + 2, type.size() - set - 3);
    for (char& c : words) c = c == ',' ? ' ' : c;
    return "words:" + words;
  }
  // Positional arguments without a matching type default to file names.
  if (option->get_positional() && !option->nonpositional()) return "file";
  if (type == "DIR") return "dir";
  if (type == "FILE") return "file";
  return "none";
}

std::vector<std::string> option_names(const CLI::Option* option) {
  std::vector<std::string> names;
  for (const std::string& s : option->get_snames()) names.push_back("-" + s);
  for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
  return names;
}

// The case branch of one command: its options, what follows each option
// that takes a value, and what its positional arguments are.
std::string command_branch(const std::string& label, const CLI::App& command, const CLI::App& tool) {
  std::vector<std::string> options;
  std::string value_cases, positional = "none";
  for (const CLI::Option* option : command.get_options()) {
    // Positionals get no case of their own; with several, the last one's kind is used.
    if (option->get_positional() && !option->nonpositional()) {
      positional = value_kind(option);
      continue;
    }
    const std::vector<std::string> names = option_names(option);
    options.insert(options.end(), names.begin(), names.end());
    // A flag takes no value, so only its names go into the option list.
    if (option->get_type_size() == 0) continue;  // a flag
    std::string pattern;
    // All names of one option share a case pattern, such as "-o|--output".
    for (const std::string& n : names) pattern += (pattern.empty() ? "" : "|") + n;
    value_cases += "        " + pattern + ") kind=\"" + value_kind(option) + "\" ;;\n";
  }
  // Before a subcommand is typed, the tool's positional completes to the subcommand names.
  if (&command == &tool) positional = "words:" + join(subcommand_names(tool));
  std::string branch = "    " + label + ")\n";
  branch += "      options=\"" + join(options) + "\"\n";
  branch += "      positional=\"" + positional + "\"\n";
  // The case on $prev is left out when no option of the command takes a value.
  if (!value_cases.empty()) branch += "      case $prev in\n" + value_cases + "      esac\n";
  return branch + "      ;;\n";
}

}  // namespace

std::string bash_completion_script(const CLI::App& tool) {
  std::string script =
      "# bash completion for kalindro: source <(kalindro completion bash)\n"
      "_kalindro_values() {\n"
      "  case $1 in\n"
      "    dir) compgen -d -- \"$2\" ;;\n"
      "    file) compgen -f -- \"$2\" ;;\n"
      "    words:*) compgen -W \"${1#words:}\" -- \"$2\" ;;\n"
      "  esac\n"
      "}\n"
      "_kalindro() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local sub='' i options='' positional='' kind=''\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      -*) ;;\n"
      "      *) sub=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  case $sub in\n";
  // The '' label matches when no subcommand word has been typed yet.
  script += command_branch("''", tool, tool);
  for (const CLI::App* sub : tool.get_subcommands([](const CLI::App*) { return true; }))
    script += command_branch(sub->get_name(), *sub, tool);
  script +=
      "    *) return ;;\n"
      "  esac\n"
      "  COMPREPLY=()\n"
      "  if [[ -n $kind ]]; then\n"
      "    mapfile -t COMPREPLY < <(_kalindro_values \"$kind\" \"$cur\")\n"
      "  elif [[ $cur == -* ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
      "  else\n"
      "    mapfile -t COMPREPLY < <(_kalindro_values \"$positional\" \"$cur\")\n"
      "  fi\n"
      "}\n"
      "complete -o filenames -F _kalindro kalindro\n";
  return script;
}
