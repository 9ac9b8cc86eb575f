/*
 * Routes each message to the test sink when one is set. Otherwise it goes to the system box unless
 * headless mode is on, and to stderr when no box could be shown.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/message_box_system.h"

namespace {
MessageSinkT g_pMessageSink = nullptr;

bool headless() {
  const char* v = std::getenv("KALINDRO_HEADLESS");
  // Only the exact value "1" turns on headless mode.
  return v && std::strcmp(v, "1") == 0;
}
}  // namespace

void set_message_sink(MessageSinkT sink) { g_pMessageSink = sink; }

void show_message_box(const char* caption, const char* text, MessageIconE icon) {
  if (g_pMessageSink) {
    g_pMessageSink(caption, text);
    return;
  }
  if (!headless() && show_system_message_box(caption, text, icon)) return;
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}
