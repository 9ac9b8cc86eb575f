/*
 * Writes progress to stderr or to a given stream. show draws step counts only on a terminal, while
 * show_frames throttles itself by a clock and draws a bar on a terminal or a plain line elsewhere.
 * Both redraw one line in place, and finish, also run by the destructor, erases that line once
 * something was drawn.
 */
#include "tools/progress.h"

#include <unistd.h>

#include <utility>

#include "platform/clock.h"

namespace {

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int64_t TERMINAL_PERIOD_NS = NS_PER_SECOND / 10;
constexpr int64_t LOG_PERIOD_NS = 5 * NS_PER_SECOND;
constexpr int BAR_WIDTH = 20;

std::string minutes_and_seconds(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

ProgressC::ProgressC(std::string command) : ProgressC(std::move(command), stderr, isatty(STDERR_FILENO) == 1) {}

ProgressC::ProgressC(std::string command, FILE* out, bool terminal, ClockT clock)
    : m_sCommand(std::move(command)), m_pOut(out), m_bTerminal(terminal),
      m_rClock(clock ? std::move(clock) : ClockT(monotonic_ns)) {}

ProgressC::~ProgressC() { finish(); }

void ProgressC::redraw(const std::string& line) {
  // Carriage return and erase to the end of the line: the line is redrawn.
  std::fprintf(m_pOut, "\r%s: %s\033[K", m_sCommand.c_str(), line.c_str());
  std::fflush(m_pOut);
  m_bLineOpen = true;
}

void ProgressC::show(size_t done, size_t total, const std::string& what) {
  if (!m_bTerminal) return;
  redraw(std::to_string(done) + "/" + std::to_string(total) + " " + what);
}

std::string ProgressC::frames_text(size_t done, size_t total, int64_t elapsed_ns) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " frames";
  if (done == 0 || elapsed_ns <= 0) return text;
  // Frames per second since the first call. 120 frames in 3.14 s give 38.2; with 1500 in all, the
  // 1380 left take 36.1 s, shown as 0:36.
  const double rate = static_cast<double>(done) * NS_PER_SECOND / static_cast<double>(elapsed_ns);
  char figures[96];
  const double left = static_cast<double>(total > done ? total - done : 0) / rate;
  std::snprintf(figures, sizeof figures, ", %.1f frames/s, %s left", rate,
                minutes_and_seconds(static_cast<int64_t>(left + 0.5)).c_str());
  return text + figures;
}

void ProgressC::show_frames(size_t done, size_t total) {
  const int64_t now = m_rClock();
  // The first call starts the clock; off a terminal it prints nothing, and on a terminal it draws
  // 0 frames at once. Later updates closer together than the period are skipped, except the one
  // where done reaches total.
  if (!m_bStarted) {
    m_bStarted = true;
    m_i64StartNs = now;
    m_i64LastNs = now;
    if (!m_bTerminal) return;
  } else if (now - m_i64LastNs < (m_bTerminal ? TERMINAL_PERIOD_NS : LOG_PERIOD_NS) && done < total) {
    return;
  }
  if (!m_bTerminal && done >= total) return;  // the command's own last words say it
  m_i64LastNs = now;
  const std::string text = frames_text(done, total, now - m_i64StartNs);
  if (!m_bTerminal) {
    std::fprintf(m_pOut, "%s: %s\n", m_sCommand.c_str(), text.c_str());
    std::fflush(m_pOut);
    return;
  }
  // With a total of 0 the bar shows full; 60 of 240 fill 5 of the 20 places.
  const size_t filled = total ? done * BAR_WIDTH / total : BAR_WIDTH;
  redraw("[" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '.') + "] " + text);
}

void ProgressC::finish() {
  if (!m_bLineOpen) return;
  std::fputs("\r\033[K", m_pOut);
  std::fflush(m_pOut);
  m_bLineOpen = false;
}
