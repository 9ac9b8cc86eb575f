/*
 * The constructor names the folder from two random numbers and creates it. The destructor first
 * gives the owner full permissions on the folder, so it can still be removed after a test made it
 * read-only, and it ignores any errors from either step.
 */
#pragma once
// A fresh directory under the system temp folder, removed with its contents.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class TempDirC {
 public:
  TempDirC() {
    std::random_device rd;
    m_rPath = std::filesystem::temp_directory_path() / ("kalindro-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_rPath);
  }
  ~TempDirC() {
    std::error_code ec;
    std::filesystem::permissions(m_rPath, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_rPath, ec);
  }
  TempDirC(const TempDirC&) = delete;
  TempDirC& operator=(const TempDirC&) = delete;

  const std::filesystem::path& path() const { return m_rPath; }
  std::string file(const std::string& name) const { return (m_rPath / name).string(); }
  // This returns the full path, and an existing file of that name is overwritten.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = file(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p;
  }

 private:
  std::filesystem::path m_rPath;
};

inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
