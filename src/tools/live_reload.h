#pragma once
// The rebuilding half of `kalindro play --watch`: watches a description (or
// a project file) and every file it names, and once a change has settled,
// builds the production again on a worker thread. What the worker makes is
// handed to the main thread, which swaps it in (GL work stays there).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_watch.h"

class ClassRegistryC;
class ProductionC;

// One finished rebuild.
struct RebuildC {
  std::unique_ptr<ProductionC> m_pProduction;  // null after a fault
  std::string m_sError;                        // "what is wrong", "" after a good build
  std::vector<std::string> m_vWarnings;
  std::vector<std::string> m_vChanged;  // the changes that started it
  int64_t m_i64SettledNs = 0;           // when the changes had settled
  double m_dBuildMs = 0;
};

class LiveReloadC {
 public:
  // `source` is the description or project file; `registry` makes the
  // objects and must outlive this.
  LiveReloadC(ClassRegistryC& registry, std::string source);
  ~LiveReloadC();
  LiveReloadC(const LiveReloadC&) = delete;
  LiveReloadC& operator=(const LiveReloadC&) = delete;

  // "" when files can be watched here, else why not.
  const std::string& get_problem() const { return m_rWatch.get_problem(); }
  // Watches `files` (and the source) from now on.
  void watch(std::vector<std::string> files);
  // Once a frame: starts a rebuild when changes have settled and none runs;
  // answers a finished one.
  std::optional<RebuildC> poll();
  // The files a running production reads: the source, the music and, for a
  // description, the files of its list that are on disk (paths relative to
  // the description's folder).
  static std::vector<std::string> files_of(const std::string& source, const ProductionC& production,
                                           const std::string& music);

 private:
  void rebuild(RebuildC& out) const;

  ClassRegistryC& m_rRegistry;
  std::string m_sSource;
  FileWatchC m_rWatch;
  std::vector<std::string> m_vPending;  // settled changes not yet built
  std::thread m_rWorker;
  std::atomic<bool> m_bDone{false};
  RebuildC m_rResult;  // the worker's, read once m_bDone is set
};
