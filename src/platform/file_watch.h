#pragma once
// Tells which of a set of files changed on disk, once their writes have
// settled: an editor that saves by truncating and writing, or by writing a
// new file and renaming it over the old one, gives one change, not a
// half-written file. Linux asks the kernel (inotify on the files' folders, so
// a file replaced by a rename is still seen); elsewhere the files' sizes and
// times are compared on each call. Main thread; never blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileWatchC {
 public:
  FileWatchC();
  ~FileWatchC();
  FileWatchC(const FileWatchC&) = delete;
  FileWatchC& operator=(const FileWatchC&) = delete;

  // "" when changes can be watched here, else why not.
  const std::string& get_problem() const;
  // Watches exactly `paths` from now on; changes seen before are kept only
  // for paths still watched.
  void watch(const std::vector<std::string>& paths);
  // The watched paths (as given to `watch`) that changed and then stayed
  // untouched for `quiet_ms`, and are not held open for writing (a writer
  // that keeps a file open longer than a second is taken as done). Each
  // change is answered once.
  std::vector<std::string> take_settled(int quiet_ms);

 private:
  struct StateC;
  std::unique_ptr<StateC> m_pState;
};
