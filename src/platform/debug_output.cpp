#include "platform/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Set by set_debug_sink; while non-null it receives every text in place of stderr.
DebugSinkT g_pDebugSink = nullptr;

bool debug_enabled() {
  // The variable is read once, on first use, so later changes are ignored; only the exact value
  // "1" enables output.
  static const bool enabled = [] {
    const char* v = std::getenv("KALINDRO_DEBUG");
    return v && std::strcmp(v, "1") == 0;
  }();
  return enabled;
}
}  // namespace

void set_debug_sink(DebugSinkT sink) { g_pDebugSink = sink; }

void debug_output(const char* text) {
  if (g_pDebugSink) {
    g_pDebugSink(text);
  } else if (debug_enabled()) {
    std::fputs(text, stderr);
  }
}

void debug_printf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts longer output to 255 characters plus the terminator.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  debug_output(text);
}
