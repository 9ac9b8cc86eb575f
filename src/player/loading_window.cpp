#include "player/loading_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <system_error>
#include <utility>

#include "player/dialog_window.h"

namespace {
constexpr int MESSAGE_PROGRESS = 1;
constexpr int MESSAGE_QUIT = 2;

struct MessageC {
  int32_t m_i32Kind;
  int32_t m_i32Value;
};

// Like a dialog with no procedure of its own: Esc and closing do nothing.
void ignore_close(Fl_Widget*, void*) {}
}  // namespace

LoadingWindowC::~LoadingWindowC() { quit_and_wait(); }

bool LoadingWindowC::start() {
  if (is_running() || !dialog_windows_available()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  m_i32ReadFd = fds[0];
  m_i32WriteFd = fds[1];
  m_bQuit = false;

  std::promise<bool> shown;
  std::future<bool> answer = shown.get_future();
  try {
    m_rThread = std::thread(&LoadingWindowC::run, this, std::move(shown));
  } catch (const std::system_error&) {
    close(m_i32ReadFd);
    close(m_i32WriteFd);
    m_i32ReadFd = m_i32WriteFd = -1;
    return false;
  }
  if (answer.get()) return true;
  quit_and_wait();
  return false;
}

void LoadingWindowC::post_progress(int percent) { post(MESSAGE_PROGRESS, percent); }

void LoadingWindowC::quit_and_wait() {
  if (!is_running()) return;
  m_bQuit = true;
  post(MESSAGE_QUIT, 0);
  m_rThread.join();
  close(m_i32ReadFd);
  close(m_i32WriteFd);
  m_i32ReadFd = m_i32WriteFd = -1;
}

void LoadingWindowC::post(int kind, int value) {
  if (m_i32WriteFd < 0) return;
  const MessageC message{kind, value};
  // A full pipe drops the message: the thread has unread ones and wakes up
  // anyway, and quitting is also flagged in m_bQuit.
  [[maybe_unused]] ssize_t written = write(m_i32WriteFd, &message, sizeof message);
}

void LoadingWindowC::on_message(int fd, void*) {
  MessageC message;
  while (read(fd, &message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
    // Progress is not shown; quitting is read from m_bQuit.
  }
}

void LoadingWindowC::run(std::promise<bool> shown) {
  {
    DialogWindowC window(DialogPictureE::LOADING);
    window.disable_controls();
    window.m_pWindow->callback(ignore_close);
    Fl::add_fd(m_i32ReadFd, FL_READ, on_message, this);
    window.show_centred();
    shown.set_value(window.m_pWindow->shown() != 0);
    while (!m_bQuit) Fl::wait();
    Fl::remove_fd(m_i32ReadFd);
  }  // the window goes here, before the thread ends
}
