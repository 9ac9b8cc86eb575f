// kalindro-fuzz-seeds TARGET OUT_DIR FILE...: writes each sample file as an
// input of that target into OUT_DIR (under the file's own name).
#include <cstdio>
#include <filesystem>
#include <vector>

#include "fuzz_entries.h"
#include "io/whole_file.h"

int main(int argc, char** argv) {
  // Exits with 2 on usage errors and 1 on file errors; given no files after the folder, it writes
  // nothing and reports 0 seeds.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET OUT_DIR FILE...\n", argv[0]);
    return 2;
  }
  const FuzzTargetC* target = find_fuzz_target(argv[1]);
  if (target == nullptr) {
    std::fprintf(stderr, "%s: no fuzz target \"%s\"\n", argv[0], argv[1]);
    return 2;
  }
  const std::filesystem::path out_dir = argv[2];
  std::filesystem::create_directories(out_dir);
  int written = 0;
  for (int i = 3; i < argc; ++i) {
    std::vector<uint8_t> file;
    if (read_whole_file(argv[i], file) != ReadFileE::OK) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
    // Targets without a seed converter get the file's bytes as they are.
    const std::vector<uint8_t> input = target->m_pSeed ? target->m_pSeed(file) : file;
    // Only the sample's file name is kept, so samples of the same name from different folders
    // overwrite each other.
    const std::string out = (out_dir / std::filesystem::path(argv[i]).filename()).string();
    if (write_whole_file(out.c_str(), input.data(), input.size()) != WriteFileE::OK) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds for %s\n", written, argv[1]);
  return 0;
}
