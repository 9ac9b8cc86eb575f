#include "image/picture_decodes.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// Whatever goes wrong in a decode (memory included) shows as a failure: the
// loader's sequential load then meets it where it would have.
bool run_decode(const std::function<bool()>& decode) {
  try {
    return decode();
  } catch (...) {
    return false;
  }
}

}  // namespace

PictureDecodesC::PictureDecodesC(int workers)
    : m_uMaxWorkers(workers > 0 ? static_cast<size_t>(workers) : std::max(1u, std::thread::hardware_concurrency())) {}

PictureDecodesC::~PictureDecodesC() {
  finish();
  {
    std::lock_guard<std::mutex> lock(m_rMutex);
    m_bClosing = true;
  }
  m_rQueued.notify_all();
  for (std::thread& worker : m_rWorkers) worker.join();
}

void PictureDecodesC::add(std::function<bool()> decode) {
  {
    std::lock_guard<std::mutex> lock(m_rMutex);
    m_rQueue.push_back(std::move(decode));
    // Threads start only as pictures come, so a project with one picture
    // costs one thread.
    if (m_rWorkers.size() < m_uMaxWorkers && m_rWorkers.size() < m_rQueue.size() + static_cast<size_t>(m_i32Running)) {
      // Without a new thread the decode still runs: finish() takes what is
      // queued.
      try {
        m_rWorkers.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
      }
    }
  }
  m_rQueued.notify_one();
}

bool PictureDecodesC::finish() {
  std::unique_lock<std::mutex> lock(m_rMutex);
  while (!m_rQueue.empty()) run_next(lock);
  m_rDone.wait(lock, [this] { return m_i32Running == 0; });
  return !m_bFailed;
}

void PictureDecodesC::run_next(std::unique_lock<std::mutex>& lock) {
  std::function<bool()> decode = std::move(m_rQueue.front());
  m_rQueue.pop_front();
  ++m_i32Running;
  lock.unlock();
  const bool ok = run_decode(decode);
  lock.lock();
  --m_i32Running;
  m_bFailed = m_bFailed || !ok;
}

void PictureDecodesC::work() {
  std::unique_lock<std::mutex> lock(m_rMutex);
  for (;;) {
    m_rQueued.wait(lock, [this] { return m_bClosing || !m_rQueue.empty(); });
    if (m_rQueue.empty()) return;  // closing
    run_next(lock);
    if (m_i32Running == 0 && m_rQueue.empty()) m_rDone.notify_all();
  }
}
