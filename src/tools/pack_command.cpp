/*
 * Implements the `pack` subcommand. It reads the player, project, music and module files, appends
 * them as a resource archive to the player's bytes, and writes the result as an executable. Errors
 * inside pack are thrown as PackErrorC with an exit code. run_pack turns usage errors into
 * CLI::ValidationError for the command-line layer and prints the rest to stderr, returning their
 * code.
 */
#include "tools/pack_command.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/whole_file.h"
#include "platform/resource_archive.h"
#include "tools/progress.h"
#include "tools/tool_options.h"

namespace {

// Thrown for anything the user got wrong on the command line (exit 2) and
// for input or output that fails (exit 1); caught in run_pack.
class PackErrorC : public std::runtime_error {
 public:
  PackErrorC(const std::string& text, int exit_code) : std::runtime_error(text), m_i32ExitCode(exit_code) {}
  int exit_code() const { return m_i32ExitCode; }

 private:
  int m_i32ExitCode;
};

struct PackOptionsC {
  std::string m_sPlayer;
  std::string m_sProject;
  std::string m_sMusic;
  std::string m_sOutput;
  std::vector<std::string> m_rModules;
};

PackErrorC usage_error(const std::string& text) { return PackErrorC(text, EXIT_USAGE); }

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
std::string system_error(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

// Any result that is not OK or CANNOT_OPEN falls out of the switch to the throw below, so only OK
// returns. `role` names the input in the message, as in "cannot read music 'a.mp3': ...".
std::vector<uint8_t> read_input(const std::string& path, const char* role) {
  std::vector<uint8_t> bytes;
  switch (read_whole_file(path.c_str(), bytes)) {
    case ReadFileE::OK:
      return bytes;
    case ReadFileE::CANNOT_OPEN:
      throw PackErrorC(system_error(std::string("cannot open ") + role, path), 1);
    case ReadFileE::CANNOT_READ:
      break;
  }
  throw PackErrorC(system_error(std::string("cannot read ") + role, path), 1);
}

void write_executable(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Follows the same pattern as read_input: OK returns, and every other result throws with exit
  // code 1.
  switch (write_whole_file(path.c_str(), bytes.data(), bytes.size(), true)) {
    case WriteFileE::OK:
      return;
    case WriteFileE::CANNOT_CREATE:
      throw PackErrorC(system_error("cannot create output", path), 1);
    case WriteFileE::CANNOT_WRITE:
      break;
  }
  throw PackErrorC(system_error("cannot write output", path), 1);
}

int pack(const PackOptionsC& options) {
  ProgressC progress("kalindro pack");
  // One step each for player, project, music and every module, plus one for the write. With two
  // modules, steps is 6, and the write shows 5 of 6 before finish.
  const size_t steps = 4 + options.m_rModules.size();
  size_t done = 0;
  auto read_step = [&](const std::string& path, const char* role) {
    progress.show(done++, steps, path);
    return read_input(path, role);
  };
  // Not const, because the archive is appended to these bytes in place.
  std::vector<uint8_t> image = read_step(options.m_sPlayer, "player");
  const std::vector<uint8_t> project = read_step(options.m_sProject, "project");
  const std::vector<uint8_t> music = read_step(options.m_sMusic, "music");
  std::vector<std::vector<uint8_t>> modules;
  for (const std::string& path : options.m_rModules) modules.push_back(read_step(path, "module"));

  // Entries point into project, music and modules, which must stay alive until the archive has
  // been appended.
  std::vector<ResourceEntryC> entries;
  entries.push_back({"DMO", "demo", project.data(), project.size()});
  entries.push_back({"MP3", "music", music.data(), music.size()});
  // Modules start at index 2, after DMO and MP3, which is why the duplicate check reads entries[2
  // + j].
  for (size_t i = 0; i < modules.size(); ++i) {
    // Only the file name is kept, and strcasecmp ignores case, so dir1/fx.so and dir2/FX.so clash
    // as a usage error.
    const std::string name = std::filesystem::path(options.m_rModules[i]).filename().string();
    for (size_t j = 0; j < i; ++j) {
      if (strcasecmp(entries[2 + j].m_sName.c_str(), name.c_str()) == 0)
        throw usage_error("two modules named '" + name + "'");
    }
    entries.push_back({"DLL", name, modules[i].data(), modules[i].size()});
  }
  // A false result from append_resource_archive exits 1; it is not reported as a usage error.
  if (!append_resource_archive(image, entries)) {
    throw PackErrorC("cannot build the resource archive (a module name is empty, too long or repeated)", 1);
  }
  progress.show(done, steps, options.m_sOutput);
  write_executable(options.m_sOutput, image);
  progress.finish();
  std::printf("packed %zu resources into %s (%zu bytes)\n", entries.size(), options.m_sOutput.c_str(), image.size());
  return 0;
}

int run_pack(const PackOptionsC& options) {
  try {
    return pack(options);
  } catch (const PackErrorC& error) {
    // Usage errors are rethrown so the command-line layer reports them like other option errors.
    if (error.exit_code() == EXIT_USAGE) throw CLI::ValidationError(error.what());
    std::fprintf(stderr, "kalindro pack: %s\n", error.what());
    return error.exit_code();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kalindro pack: %s\n", error.what());
    return 1;
  }
}

}  // namespace

void add_pack_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<PackOptionsC>();
  CLI::App* c = tool.add_subcommand("pack", "append a production's files to a copy of the player");
  c->add_option("--player", o->m_sPlayer, "the player to copy (such as build/bin/kalindro-player-bare)")
      ->type_name("FILE")
      ->required()
      ->check(non_empty_check());
  c->add_option("--project", o->m_sProject, "the project file, carried as the resource DMO \"demo\"")
      ->type_name("FILE")
      ->required()
      ->check(non_empty_check());
  c->add_option("--music", o->m_sMusic, "the music, carried as the resource MP3 \"music\"")
      ->type_name("FILE")
      ->required()
      ->check(non_empty_check());
  // Each --module appends to the vector in command-line order, which is the order the entries are
  // added.
  c->add_option("--module", o->m_rModules, "an effect module, carried under its file name; give it once a module")
      ->type_name("FILE")
      ->check(non_empty_check());
  c->add_option("-o,--output", o->m_sOutput, "the packed player to write (made executable)")
      ->type_name("FILE")
      ->required()
      ->check(non_empty_check());
  c->footer("Resources the input player already carries are replaced. A terminal shows progress.");
  c->callback([o, &run] { run.m_i32ExitCode = run_pack(*o); });
}
