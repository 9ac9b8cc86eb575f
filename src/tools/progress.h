#pragma once
// Progress of a long command, one line on stderr rewritten in place. Shown
// only when stderr is a terminal, so pipes, logs and scripts stay quiet.
#include <cstddef>
#include <cstdio>
#include <string>

class ProgressC {
 public:
  // `command` leads the line ("kalindro render").
  explicit ProgressC(std::string command);
  // For tests: writes to `out` when `shown`.
  ProgressC(std::string command, FILE* out, bool shown);
  ~ProgressC();
  ProgressC(const ProgressC&) = delete;
  ProgressC& operator=(const ProgressC&) = delete;

  // "kalindro render: 12/150 frame_00011.png"; `done` counts finished steps.
  void show(size_t done, size_t total, const std::string& what);
  // Clears the line, so what the command prints next stands alone.
  void finish();

 private:
  std::string m_sCommand;
  FILE* m_pOut;
  bool m_bShown;
  bool m_bLineOpen = false;
};
