/*
 * A fixed pool of frame buffers circulates between one producing thread and the worker threads,
 * all guarded by one mutex and one condition variable. acquire() takes a buffer from the free list
 * and submit() appends it to the queue. A worker pops the buffer, runs the consume callback with
 * the lock released, and puts the buffer back on the free list. The first failure message is kept;
 * after it, acquire() answers null and later queued frames skip the callback. finish() sets the
 * closing flag and joins the workers, which leave only once the queue is empty.
 */
#include "frame_output/frame_pipeline.h"

#include <utility>

FramePipelineC::FramePipelineC(int workers, int buffers, ConsumeT consume)
    : m_rConsume(std::move(consume)), m_rBuffers(static_cast<size_t>(buffers < 1 ? 1 : buffers)) {
  for (FrameC& frame : m_rBuffers) m_rFree.push_back(&frame);
  for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) m_rWorkers.emplace_back([this] { work(); });
}

FramePipelineC::~FramePipelineC() { finish(); }

FrameC* FramePipelineC::acquire() {
  std::unique_lock<std::mutex> lock(m_rMutex);
  // Waits for a returned buffer or a recorded failure; the failure wins even when a buffer is
  // free.
  m_rChanged.wait(lock, [this] { return !m_rFree.empty() || !m_sFailure.empty(); });
  if (!m_sFailure.empty()) return nullptr;
  FrameC* frame = m_rFree.back();
  m_rFree.pop_back();
  return frame;
}

void FramePipelineC::submit(FrameC* frame) {
  {
    const std::lock_guard<std::mutex> lock(m_rMutex);
    m_rQueued.push_back(frame);
  }
  m_rChanged.notify_all();
}

void FramePipelineC::work() {
  std::unique_lock<std::mutex> lock(m_rMutex);
  for (;;) {
    m_rChanged.wait(lock, [this] { return !m_rQueued.empty() || m_bClosing; });
    // Closing ends the loop only once the queue is empty, so frames submitted before finish() are
    // still taken off it.
    if (m_rQueued.empty()) return;
    FrameC* frame = m_rQueued.front();
    m_rQueued.pop_front();
    // After a failure the rest is dropped unseen.
    if (m_sFailure.empty()) {
      // The lock is released around the callback so the producer and other workers can go on while
      // this frame is consumed.
      lock.unlock();
      std::string failure = m_rConsume(*frame);
      lock.lock();
      if (failure.empty()) {
        ++m_i64Done;
      } else if (m_sFailure.empty()) {
        m_sFailure = std::move(failure);
      }
    }
    m_rFree.push_back(frame);
    m_rChanged.notify_all();
  }
}

std::string FramePipelineC::finish() {
  {
    const std::lock_guard<std::mutex> lock(m_rMutex);
    m_bClosing = true;
  }
  m_rChanged.notify_all();
  for (std::thread& worker : m_rWorkers) {
    if (worker.joinable()) worker.join();
  }
  return get_failure();
}

int64_t FramePipelineC::get_done() const {
  const std::lock_guard<std::mutex> lock(m_rMutex);
  return m_i64Done;
}

std::string FramePipelineC::get_failure() const {
  const std::lock_guard<std::mutex> lock(m_rMutex);
  return m_sFailure;
}
