/*
 * Portable FileWatchC. With no notice from the system, each take_settled call reads the size and
 * last write time of every watched file and compares them with what it saw last. Any difference
 * marks the file as changed and restarts its quiet clock. A file that then looks the same for
 * quiet_ms is reported once.
 */
#include <filesystem>
#include <map>

#include "platform/clock.h"
#include "platform/file_watch.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t NS_PER_MS = 1000000;

// What a file looks like from outside: a change to either is a write.
struct LookC {
  bool m_bExists = false;
  uintmax_t m_uSize = 0;
  fs::file_time_type m_rTime;
  bool operator==(const LookC&) const = default;
};

// Any error, a missing file included, gives the default look. All missing files therefore look
// alike, and deleting a file counts as one change.
LookC look_at(const std::string& path) {
  LookC look;
  std::error_code ec;
  look.m_uSize = fs::file_size(path, ec);
  if (ec) return {};
  look.m_rTime = fs::last_write_time(path, ec);
  look.m_bExists = !ec;
  return look;
}

}  // namespace

struct FileWatchC::StateC {
  std::string m_sProblem;
  struct FileC {
    LookC m_rSeen;
    bool m_bChanged = false;
    int64_t m_i64LastNs = 0;
  };
  std::map<std::string, FileC> m_rFiles;
};

FileWatchC::FileWatchC() : m_pState(std::make_unique<StateC>()) {}
FileWatchC::~FileWatchC() = default;

const std::string& FileWatchC::get_problem() const { return m_pState->m_sProblem; }

void FileWatchC::watch(const std::vector<std::string>& paths) {
  std::map<std::string, StateC::FileC> files;
  for (const std::string& p : paths) {
    const auto old = m_pState->m_rFiles.find(p);
    // Files already watched keep their state. New files start from their current look, so their
    // contents before watching are never reported.
    files[p] = old != m_pState->m_rFiles.end() ? old->second : StateC::FileC{look_at(p), false, 0};
  }
  m_pState->m_rFiles = std::move(files);
}

// Without word from the system, a file has settled when it has looked the
// same for `quiet_ms`.
std::vector<std::string> FileWatchC::take_settled(int quiet_ms) {
  std::vector<std::string> out;
  const int64_t now = monotonic_ns();
  for (auto& [path, file] : m_pState->m_rFiles) {
    const LookC look = look_at(path);
    // A file still being written keeps changing its size or time, so each call restarts its clock
    // and it is not reported yet.
    if (!(look == file.m_rSeen)) {
      file.m_rSeen = look;
      file.m_bChanged = true;
      file.m_i64LastNs = now;
    } else if (file.m_bChanged && now - file.m_i64LastNs >= quiet_ms * NS_PER_MS) {
      file.m_bChanged = false;
      out.push_back(path);
    }
  }
  return out;
}
