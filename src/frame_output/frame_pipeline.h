#pragma once
// Frames handed from the drawing thread to worker threads through a bounded
// set of buffers: the drawing thread fills a free buffer and submits it, a
// worker consumes it and gives it back. However long the sequence, no more
// than `buffers` frames of pixels exist at once, and drawing waits while
// every buffer is in use.
//
// With one worker, frames are consumed in the order they were submitted
// (an encoder needs that); with more, in any order. The first failure a
// worker reports stops the pipeline: acquire() then answers null and the
// frames still queued are dropped.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One drawn picture: 8-bit RGB, rows bottom first as GL reads them.
struct FrameC {
  int64_t m_i64Index = 0;
  int m_i32Width = 0;
  int m_i32Height = 0;
  std::vector<uint8_t> m_rPixels;
};

class FramePipelineC {
 public:
  // "" when the frame was consumed, otherwise what went wrong. Runs on a
  // worker thread.
  using ConsumeT = std::function<std::string(FrameC&)>;

  FramePipelineC(int workers, int buffers, ConsumeT consume);
  ~FramePipelineC();  // finishes
  FramePipelineC(const FramePipelineC&) = delete;
  FramePipelineC& operator=(const FramePipelineC&) = delete;

  // A free buffer to fill, waiting for one while all are busy; null once a
  // worker has failed.
  FrameC* acquire();
  // Queues a buffer from acquire() for the workers.
  void submit(FrameC* frame);
  // Waits until every submitted frame is consumed (or dropped after a
  // failure) and the workers have ended; the first failure, or "".
  std::string finish();
  // Frames consumed so far.
  int64_t get_done() const;
  std::string get_failure() const;

 private:
  void work();

  ConsumeT m_rConsume;
  std::vector<FrameC> m_rBuffers;
  mutable std::mutex m_rMutex;
  std::condition_variable m_rChanged;
  std::vector<FrameC*> m_rFree;
  std::deque<FrameC*> m_rQueued;
  int64_t m_i64Done = 0;
  bool m_bClosing = false;
  std::string m_sFailure;
  std::vector<std::thread> m_rWorkers;
};
