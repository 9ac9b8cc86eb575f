#pragma once
// The loading window: while the main thread loads, a thread of its own shows
// the production's picture in a copy of the setup dialog whose controls are
// all disabled. The main thread only posts to it (progress, quit) and waits
// for it to end; the window's whole UI lives on that thread, so the main
// thread stays free for SDL and loading. Progress is accepted and not shown.
#include <atomic>
#include <future>
#include <thread>

class LoadingWindowC {
 public:
  LoadingWindowC() = default;
  ~LoadingWindowC();  // quits and waits, if still running
  LoadingWindowC(const LoadingWindowC&) = delete;
  LoadingWindowC& operator=(const LoadingWindowC&) = delete;

  // Starts the thread and returns once its window is on the screen: true.
  // False when no window is shown (headless or no display, see
  // dialog_windows_available; or the thread could not start) or one is
  // already running; loading goes on either way. Not while the setup dialog
  // is open: both use the same display.
  bool start();
  // Load progress in percent; never blocks.
  void post_progress(int percent);
  // Ends the thread and waits for it; the window is gone when this returns.
  // Does nothing when none is running.
  void quit_and_wait();
  bool is_running() const { return m_rThread.joinable(); }

 private:
  void run(std::promise<bool> shown);

  std::thread m_rThread;
  std::atomic<bool> m_bQuit{false};
#ifdef _WIN32
  unsigned long m_ui32ThreadId = 0;  // the window thread's, which messages are posted to
#else
  void post(int kind, int value);
  static void on_message(int fd, void* data);

  int m_i32ReadFd = -1;   // the thread's end of its message pipe
  int m_i32WriteFd = -1;  // the posting end
#endif
};
