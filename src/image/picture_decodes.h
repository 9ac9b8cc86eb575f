#pragma once
// Stored pictures of one project load, decoded on worker threads while the
// load walks on. The loader offers the pool through its chunk reader
// (ChunkReaderC::set_background_work); stored-image importers loading
// through that reader hand it their decode and report their chunk as read.
// The loader calls finish() before anything uses a picture. A decode that
// fails would have ended the load at its entry, so the loader then loads
// again without decoding ahead (see ProductionC).
//
// Decodes touch only their own importable: its stored bytes, settings and
// picture. GL is never involved (textures are made at the first bind).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "io/background_work.h"

class PictureDecodesC : public BackgroundWorkC {
 public:
  // `workers` 0 picks one per processor.
  explicit PictureDecodesC(int workers = 0);
  ~PictureDecodesC() override;  // finishes first
  PictureDecodesC(const PictureDecodesC&) = delete;
  PictureDecodesC& operator=(const PictureDecodesC&) = delete;

  // Runs `decode` on a worker (true when it succeeded).
  void add(std::function<bool()> decode) override;
  // Helps with what is queued, waits for the rest; true when every decode
  // added so far succeeded.
  bool finish() override;

 private:
  void work();
  // Runs the first queued decode with the lock released; the lock is held
  // on entry and on return.
  void run_next(std::unique_lock<std::mutex>& lock);

  std::mutex m_rMutex;
  std::condition_variable m_rQueued;
  std::condition_variable m_rDone;
  std::deque<std::function<bool()>> m_rQueue;
  int m_i32Running = 0;
  bool m_bFailed = false;
  bool m_bClosing = false;
  size_t m_uMaxWorkers;
  std::vector<std::thread> m_rWorkers;
};
