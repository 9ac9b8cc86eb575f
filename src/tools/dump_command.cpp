#include "tools/dump_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "tools/command.h"
#include "tools/description_reader.h"
#include "tools/description_writer.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {

struct DumpOptionsC {
  std::string m_sProject;
  std::string m_sOutput;
  std::string m_sFiles;
  std::string m_sModules;
};

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "kalindro dump: %s\n"
               "usage: kalindro dump [--json] PROJECT.dmo [-o DESCRIPTION.json] [--files DIR] [--modules DIR]\n",
               problem.c_str());
  return EXIT_USAGE;
}

// Where stored files go unless --files says: "NAME_files" beside the
// description, or beside the working folder's copy for stdout.
fs::path default_files_folder(const DumpOptionsC& o) {
  if (!o.m_sOutput.empty()) {
    const fs::path out(o.m_sOutput);
    return out.parent_path() / (out.stem().string() + "_files");
  }
  return fs::path(fs::path(o.m_sProject).stem().string() + "_files");
}

// Empty when building `description` gives `saved` again, else how it differs.
std::string check_round_trip(const JsonT& description, const fs::path& base, ClassRegistryC& registry,
                             const std::vector<uint8_t>& saved) {
  ProductionC rebuilt(&registry);
  const std::string error = build_from_description(description, base, rebuilt);
  if (!error.empty()) return "building it fails: " + error;
  std::vector<uint8_t> bytes;
  if (rebuilt.save_to_memory(bytes) != 0) return "the rebuilt project cannot be saved";
  if (bytes == saved) return {};
  size_t at = 0;
  while (at < bytes.size() && at < saved.size() && bytes[at] == saved[at]) ++at;
  return "the rebuilt project differs from the loaded one from byte " + std::to_string(at);
}

}  // namespace

int run_dump_command_with(int argc, char** argv, void (*register_classes)(ClassRegistryC&)) {
  DumpOptionsC o;
  const std::string problem = parse_arguments(
      argc, argv, o.m_sProject,
      [&](const std::string& name, const std::string& value) {
        if (name == "--json") return std::string();
        if (name == "-o" || name == "--output") {
          o.m_sOutput = value;
        } else if (name == "--files") {
          o.m_sFiles = value;
        } else if (name == "--modules") {
          o.m_sModules = value;
        } else {
          return "unexpected argument '" + name + "'";
        }
        return std::string();
      },
      {"--json"});
  if (!problem.empty()) return usage(problem);
  if (o.m_sProject.empty()) return usage("no project given");

  ClassRegistryC registry;
  if (!register_tool_classes(registry, o.m_sModules, "dump", register_classes)) return 1;

  print_boxes_to_stderr();
  ProductionC production(&registry);
  const uint32_t status = production.load_from_file(o.m_sProject.c_str());
  set_message_sink(nullptr);
  if (status != 0) return 1;

  const fs::path files = o.m_sFiles.empty() ? default_files_folder(o) : fs::path(o.m_sFiles);
  fs::path base = o.m_sOutput.empty() ? fs::path(".") : fs::path(o.m_sOutput).parent_path();
  if (base.empty()) base = ".";
  JsonT description;
  const std::string error = describe_production(production, files, base, description);
  if (!error.empty()) {
    std::fprintf(stderr, "kalindro dump: %s: cannot describe: %s\n", o.m_sProject.c_str(), error.c_str());
    return 1;
  }
  const std::string text = format_description(description);
  if (o.m_sOutput.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  } else {
    std::error_code ec;
    if (!base.empty()) fs::create_directories(base, ec);
    std::ofstream out(o.m_sOutput, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::fprintf(stderr, "kalindro dump: cannot write \"%s\"\n", o.m_sOutput.c_str());
      return 1;
    }
  }

  std::vector<uint8_t> saved;
  if (production.save_to_memory(saved) != 0) {
    std::fprintf(stderr, "kalindro dump: %s: the loaded project cannot be saved again\n", o.m_sProject.c_str());
    return 1;
  }
  const std::string mismatch = check_round_trip(description, base, registry, saved);
  if (!mismatch.empty()) {
    std::fprintf(stderr, "kalindro dump: %s: the description does not give the same project back: %s\n",
                 o.m_sProject.c_str(), mismatch.c_str());
    return 1;
  }
  return 0;
}

int run_dump_command(int argc, char** argv) { return run_dump_command_with(argc, argv, register_builtin_classes); }
