/*
 * Linux backing for FileWatchC. One non-blocking inotify descriptor watches the folders that hold
 * the files, not the files themselves, so a rename over a file still arrives as an event on its
 * folder. Each call to watch or take_settled first drains queued events into m_rPending. Each
 * pending entry records the time of the file's latest event and whether a write seems to be still
 * open. take_settled returns each file that has been quiet long enough and removes it, so each
 * change is answered once. When inotify_init1 fails, the problem text is set and both calls do
 * nothing.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/clock.h"
#include "platform/file_watch.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t NS_PER_MS = 1000000;
// A writer holding a file open longer than this is taken as done with it.
constexpr int64_t OPEN_WRITER_LIMIT_NS = 1000 * NS_PER_MS;
// IN_MODIFY and IN_CREATE mark a write as open, while IN_CLOSE_WRITE, IN_MOVED_TO and IN_DELETE
// mark it as ended. IN_ATTRIB only renews the file's time.
constexpr uint32_t FOLDER_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;

// Watched paths and event paths meet as absolute, lexically normal strings, so "./a/../b.txt" and
// "b.txt" give one key. When fs::absolute fails, the path is only normalized.
std::string normal_path(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

}  // namespace

struct FileWatchC::StateC {
  int m_iFd = -1;
  std::string m_sProblem;
  std::map<int, std::string> m_rFolders;            // watch descriptor -> folder
  std::map<std::string, std::string> m_rWatched;    // normal path -> path as given
  // A file with events not yet answered: when its latest event came, and whether a writer seems to
  // still have it open.
  struct PendingC {
    int64_t m_i64LastNs = 0;
    bool m_bWriting = false;
  };
  std::map<std::string, PendingC> m_rPending;       // by normal path

  // Keeps reading until read returns no bytes or an error such as EAGAIN on the non-blocking
  // descriptor. One call therefore empties the whole queue.
  void read_events() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = read(m_iFd, buffer, sizeof buffer);
      if (n <= 0) return;
      const int64_t now = monotonic_ns();
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Each record is the fixed header followed by `len` bytes of name, padding included. The
        // offset is advanced before any `continue`, so the next record is always read from its
        // start.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto folder = m_rFolders.find(event->wd);
        // Events from descriptors that have since been removed are skipped. So are events about
        // the watched folder itself, which carry no name (len 0).
        if (folder == m_rFolders.end() || event->len == 0) continue;
        const std::string path = (fs::path(folder->second) / event->name).string();
        if (!m_rWatched.count(path)) continue;
        // operator[] creates the entry on a file's first event, which is how a change becomes
        // pending.
        PendingC& pending = m_rPending[path];
        pending.m_i64LastNs = now;
        if (event->mask & (IN_MODIFY | IN_CREATE)) pending.m_bWriting = true;
        // The ending flags are tested after the opening ones, so a record carrying both leaves the
        // file marked as not writing.
        if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE)) pending.m_bWriting = false;
      }
    }
  }
};

FileWatchC::FileWatchC() : m_pState(std::make_unique<StateC>()) {
  m_pState->m_iFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_pState->m_iFd < 0) m_pState->m_sProblem = std::string("inotify: ") + std::strerror(errno);
}

FileWatchC::~FileWatchC() {
  if (m_pState->m_iFd >= 0) close(m_pState->m_iFd);
}

const std::string& FileWatchC::get_problem() const { return m_pState->m_sProblem; }

void FileWatchC::watch(const std::vector<std::string>& paths) {
  StateC& s = *m_pState;
  if (s.m_iFd < 0) return;
  // Events already queued are drained while their descriptors still map to the old set of folders.
  s.read_events();
  std::map<std::string, std::string> watched;
  for (const std::string& p : paths) watched[normal_path(p)] = p;
  std::map<std::string, int> wanted;  // folder -> descriptor, once added
  // Several files in one folder share a single watch, because the map holds each parent folder
  // only once.
  for (const auto& [normal, given] : watched) wanted[fs::path(normal).parent_path().string()] = -1;
  // A folder that is still wanted keeps its descriptor, and the descriptor is copied into `wanted`
  // so no second watch is added for it. Watches on every other folder are removed.
  for (auto it = s.m_rFolders.begin(); it != s.m_rFolders.end();) {
    if (wanted.count(it->second)) {
      wanted[it->second] = it->first;
      ++it;
    } else {
      inotify_rm_watch(s.m_iFd, it->first);
      it = s.m_rFolders.erase(it);
    }
  }
  for (const auto& [folder, wd] : wanted) {
    if (wd >= 0) continue;
    const int added = inotify_add_watch(s.m_iFd, folder.c_str(), FOLDER_EVENTS);
    // A folder that cannot be watched, such as a missing one, is left out without an error. Its
    // files get no events until a later call to watch adds the folder.
    if (added >= 0) s.m_rFolders[added] = folder;
  }
  // Pending changes of files no longer watched are dropped; those of files still watched carry
  // over.
  for (auto it = s.m_rPending.begin(); it != s.m_rPending.end();)
    it = watched.count(it->first) ? std::next(it) : s.m_rPending.erase(it);
  s.m_rWatched = std::move(watched);
}

std::vector<std::string> FileWatchC::take_settled(int quiet_ms) {
  StateC& s = *m_pState;
  std::vector<std::string> out;
  if (s.m_iFd < 0) return out;
  s.read_events();
  const int64_t now = monotonic_ns();
  for (auto it = s.m_rPending.begin(); it != s.m_rPending.end();) {
    const int64_t quiet = now - it->second.m_i64LastNs;
    // A file is settled after quiet_ms with no event, but while a write is open it also needs a
    // full second of quiet. With quiet_ms 200, a file closed after writing is reported 200 ms
    // after its last event, and one left open after 1000 ms.
    if (quiet >= quiet_ms * NS_PER_MS && (!it->second.m_bWriting || quiet >= OPEN_WRITER_LIMIT_NS)) {
      out.push_back(s.m_rWatched[it->first]);
      it = s.m_rPending.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}
