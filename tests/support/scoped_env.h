#pragma once
// Process state a test changes for one scope and puts back afterwards: an
// environment variable (also seen by the programs a test starts) and the
// working folder.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/environment.h"

// Sets `name` to `value` (null: removes it) until the scope ends.
class ScopedEnvC {
 public:
  ScopedEnvC(const char* name, const char* value) : m_sName(name) {
    if (const char* old = std::getenv(name)) m_rOld = old;
    set_environment(name, value);
  }
  ScopedEnvC(const char* name, const std::string& value) : ScopedEnvC(name, value.c_str()) {}
  ~ScopedEnvC() {
    set_environment(m_sName.c_str(), m_rOld ? m_rOld->c_str() : nullptr);
  }
  ScopedEnvC(const ScopedEnvC&) = delete;
  ScopedEnvC& operator=(const ScopedEnvC&) = delete;

 private:
  std::string m_sName;
  std::optional<std::string> m_rOld;
};

class ScopedCwdC {
 public:
  explicit ScopedCwdC(const std::filesystem::path& dir) : m_rOld(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwdC() { std::filesystem::current_path(m_rOld); }
  ScopedCwdC(const ScopedCwdC&) = delete;
  ScopedCwdC& operator=(const ScopedCwdC&) = delete;

 private:
  std::filesystem::path m_rOld;
};
