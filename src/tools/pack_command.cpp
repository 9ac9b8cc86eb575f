#include "tools/pack_command.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/whole_file.h"
#include "platform/resource_archive.h"
#include "tools/command.h"

namespace {

constexpr char USAGE[] =
    "usage: kalindro pack --player PLAYER --project DEMO.dmo --music MUSIC.mp3 [--module MODULE.so]... -o OUT\n"
    "  Writes OUT: a copy of PLAYER carrying the project, the music and each module as\n"
    "  its resources (any resources PLAYER already carries are replaced).\n";

// Thrown for anything the user got wrong on the command line (exit 2) and
// for input or output that fails (exit 1); caught in run_pack_command.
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

std::string system_error(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

void set_once(std::string& slot, const char* option, const char* value) {
  if (!slot.empty()) throw usage_error(std::string(option) + " given twice");
  if (*value == '\0') throw usage_error(std::string(option) + " needs a non-empty value");
  slot = value;
}

// False when help was asked for.
bool parse_options(int argc, char** argv, PackOptionsC& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-h" || option == "--help") return false;
    const bool known = option == "--player" || option == "--project" || option == "--music" || option == "-o" ||
                       option == "--output" || option == "--module";
    if (!known) throw usage_error("unknown option: " + option);
    if (i + 1 >= argc) throw usage_error(option + " needs a value");
    const char* value = argv[++i];
    if (option == "--player") {
      set_once(options.m_sPlayer, "--player", value);
    } else if (option == "--project") {
      set_once(options.m_sProject, "--project", value);
    } else if (option == "--music") {
      set_once(options.m_sMusic, "--music", value);
    } else if (option == "-o" || option == "--output") {
      set_once(options.m_sOutput, "-o", value);
    } else {
      if (*value == '\0') throw usage_error("--module needs a non-empty value");
      options.m_rModules.emplace_back(value);
    }
  }
  if (options.m_sPlayer.empty()) throw usage_error("--player is required");
  if (options.m_sProject.empty()) throw usage_error("--project is required");
  if (options.m_sMusic.empty()) throw usage_error("--music is required");
  if (options.m_sOutput.empty()) throw usage_error("-o is required");
  return true;
}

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
  errno = 0;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw PackErrorC(system_error("cannot create output", path), 1);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int saved_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    if (!written) errno = saved_errno;
    const std::string text = system_error("cannot write output", path);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());  // never a device
    throw PackErrorC(text, 1);
  }
  // chmod +x: execute wherever reading is allowed.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || chmod(path.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2)) != 0) {
    throw PackErrorC(system_error("cannot make output executable", path), 1);
  }
}

int pack(const PackOptionsC& options) {
  std::vector<uint8_t> image = read_input(options.m_sPlayer, "player");
  const std::vector<uint8_t> project = read_input(options.m_sProject, "project");
  const std::vector<uint8_t> music = read_input(options.m_sMusic, "music");
  std::vector<std::vector<uint8_t>> modules;
  for (const std::string& path : options.m_rModules) modules.push_back(read_input(path, "module"));

  std::vector<ResourceEntryC> entries;
  entries.push_back({"DMO", "demo", project.data(), project.size()});
  entries.push_back({"MP3", "music", music.data(), music.size()});
  for (size_t i = 0; i < modules.size(); ++i) {
    const std::string name = std::filesystem::path(options.m_rModules[i]).filename().string();
    for (size_t j = 0; j < i; ++j) {
      if (strcasecmp(entries[2 + j].m_sName.c_str(), name.c_str()) == 0)
        throw usage_error("two modules named '" + name + "'");
    }
    entries.push_back({"DLL", name, modules[i].data(), modules[i].size()});
  }
  if (!append_resource_archive(image, entries)) {
    throw PackErrorC("cannot build the resource archive (a module name is empty, too long or repeated)", 1);
  }
  write_executable(options.m_sOutput, image);
  std::printf("packed %zu resources into %s (%zu bytes)\n", entries.size(), options.m_sOutput.c_str(), image.size());
  return 0;
}

}  // namespace

int run_pack_command(int argc, char** argv) {
  try {
    PackOptionsC options;
    if (!parse_options(argc, argv, options)) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    return pack(options);
  } catch (const PackErrorC& error) {
    std::fprintf(stderr, "kalindro pack: %s\n", error.what());
    if (error.exit_code() == EXIT_USAGE) std::fputs(USAGE, stderr);
    return error.exit_code();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kalindro pack: %s\n", error.what());
    return 1;
  }
}
