#include "tools/progress.h"

#include <unistd.h>

#include <utility>

ProgressC::ProgressC(std::string command) : ProgressC(std::move(command), stderr, isatty(STDERR_FILENO) == 1) {}

ProgressC::ProgressC(std::string command, FILE* out, bool shown)
    : m_sCommand(std::move(command)), m_pOut(out), m_bShown(shown) {}

ProgressC::~ProgressC() { finish(); }

void ProgressC::show(size_t done, size_t total, const std::string& what) {
  if (!m_bShown) return;
  // Carriage return and erase to the end of the line: the line is redrawn.
  std::fprintf(m_pOut, "\r%s: %zu/%zu %s\033[K", m_sCommand.c_str(), done, total, what.c_str());
  std::fflush(m_pOut);
  m_bLineOpen = true;
}

void ProgressC::finish() {
  if (!m_bLineOpen) return;
  std::fputs("\r\033[K", m_pOut);
  std::fflush(m_pOut);
  m_bLineOpen = false;
}
