/*
 * Implements the `dump` subcommand. It loads a project file through a class registry filled from
 * the modules, turns the production into a JSON description with describe_production, and writes
 * it to stdout or to the -o file. It then saves the loaded production to memory and builds a fresh
 * production from the description with the same registry. The command fails when the two sets of
 * saved bytes differ. add_dump_command only wires the options into a shared DumpOptionsC, which
 * the callback hands to dump after parsing.
 */
#include "tools/dump_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/description_reader.h"
#include "authoring/description_writer.h"
#include "io/whole_file.h"
#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/production.h"
#include "tools/production_source.h"
#include "tools/progress.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {

// Filled by the parser in add_dump_command and held through a shared_ptr, so the callback still
// reaches it after add_dump_command has returned.
struct DumpOptionsC {
  std::string m_sProject;
  std::string m_sOutput;
  std::string m_sFiles;
  std::string m_sModules;
  bool m_bJson = false;  // the only format there is
};

// Where stored files go unless --files says: "NAME_files" beside the
// description, or beside the working folder's copy for stdout.
fs::path default_files_folder(const DumpOptionsC& o) {
  // Example: -o out/demo.json gives out/demo_files. For stdout, PROJECT a/b/demo.dmo gives
  // demo_files in the working folder, since only the stem is kept.
  if (!o.m_sOutput.empty()) {
    const fs::path out(o.m_sOutput);
    return out.parent_path() / (out.stem().string() + "_files");
  }
  return fs::path(fs::path(o.m_sProject).stem().string() + "_files");
}

// Empty when building `description` gives `saved` again, else how it differs.
std::string check_round_trip(const JsonT& description, const fs::path& base, ClassRegistryC& registry,
                             const std::vector<uint8_t>& saved) {
  // A separate production on the same registry, so the rebuild starts empty and makes its objects
  // from the classes the load used.
  ProductionC rebuilt(&registry);
  ProgressC progress("kalindro dump: checking");
  const std::string error = build_from_description(
      description, base, rebuilt,
      [&](size_t done, size_t total, const std::string& what) { progress.show(done, total, what); });
  progress.finish();
  if (!error.empty()) return "building it fails: " + error;
  std::vector<uint8_t> bytes;
  if (rebuilt.save_to_memory(bytes) != 0) return "the rebuilt project cannot be saved";
  if (bytes == saved) return {};
  // Finds the first differing byte. When one buffer is a prefix of the other, `at` stops at the
  // shorter length: 100 equal bytes followed by one extra byte reports byte 100.
  size_t at = 0;
  while (at < bytes.size() && at < saved.size() && bytes[at] == saved[at]) ++at;
  return "the rebuilt project differs from the loaded one from byte " + std::to_string(at);
}

int dump(const DumpOptionsC& o, const ToolRunC& run) {
  ClassRegistryC registry;
  // Classes must be registered before the load, because the production makes its objects through
  // this registry.
  if (!register_tool_classes(registry, o.m_sModules, "dump", run.m_pRegisterClasses)) return 1;

  // Message boxes raised while loading are printed to stderr, and the sink is cleared as soon as
  // the load ends.
  print_boxes_to_stderr();
  ProductionC production(&registry);
  const uint32_t status = production.load_from_file(o.m_sProject.c_str());
  set_message_sink(nullptr);
  if (status != 0) return 1;

  const fs::path files = o.m_sFiles.empty() ? default_files_folder(o) : fs::path(o.m_sFiles);
  // Relative paths in the description are taken from the output's folder. parent_path of a bare
  // file name is empty, hence the fallback to ".".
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
    // The error_code overload keeps create_directories from throwing; any failure is left to the
    // write below.
    if (!base.empty()) fs::create_directories(base, ec);
    if (write_whole_file(o.m_sOutput.c_str(), text.data(), text.size()) != WriteFileE::OK) {
      std::fprintf(stderr, "kalindro dump: cannot write \"%s\": %s\n", o.m_sOutput.c_str(), std::strerror(errno));
      return 1;
    }
  }

  // The reference is the loaded production saved again, so the check compares two outputs of the
  // same saver rather than the file on disk.
  std::vector<uint8_t> saved;
  if (production.save_to_memory(saved) != 0) {
    std::fprintf(stderr, "kalindro dump: %s: the loaded project cannot be saved again\n", o.m_sProject.c_str());
    return 1;
  }
  // The check runs after the description has been written. A failing round trip therefore leaves
  // the description in place and still exits 1.
  const std::string mismatch = check_round_trip(description, base, registry, saved);
  if (!mismatch.empty()) {
    std::fprintf(stderr, "kalindro dump: %s: the description does not give the same project back: %s\n",
                 o.m_sProject.c_str(), mismatch.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void add_dump_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<DumpOptionsC>();
  CLI::App* c = tool.add_subcommand("dump", "write the JSON description of a project file");
  c->add_option("PROJECT", o->m_sProject, "the project file")->type_name("")->required();
  c->add_flag("--json", o->m_bJson, "the description's format (the only one; accepted for clarity)");
  c->add_option("-o,--output", o->m_sOutput, "write the description to this file instead of stdout")
      ->type_name("FILE")
      ->check(non_empty_check());
  c->add_option("--files", o->m_sFiles,
                "folder for the files stored in the project (default: NAME_files beside the description, or beside "
                "the working folder's copy for stdout)")
      ->type_name("DIR")
      ->check(non_empty_check());
  add_modules_option(*c, o->m_sModules);
  c->footer("The dump fails (exit 1) unless building the description gives the same project back.");
  // The callback runs after parsing. `run` is captured by reference, so it must outlive the parse,
  // and it carries the exit code back.
  c->callback([o, &run] { run.m_i32ExitCode = dump(*o, run); });
}
