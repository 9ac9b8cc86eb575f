#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
MessageSinkT g_pMessageSink = nullptr;

bool headless() {
  const char* v = std::getenv("KALINDRO_HEADLESS");
  if (v && std::strcmp(v, "1") == 0) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(display && *display) && !(wayland && *wayland);
}
}  // namespace

void set_message_sink(MessageSinkT sink) { g_pMessageSink = sink; }

void show_message_box(const char* caption, const char* text, MessageIconE icon) {
  if (g_pMessageSink) {
    g_pMessageSink(caption, text);
    return;
  }
  if (!headless()) {
    Uint32 flags = 0;
    if (icon == MessageIconE::INFORMATION) flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MessageIconE::WARNING) flags = SDL_MESSAGEBOX_WARNING;
    if (icon == MessageIconE::ERROR) flags = SDL_MESSAGEBOX_ERROR;
    if (SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0) return;
  }
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}
