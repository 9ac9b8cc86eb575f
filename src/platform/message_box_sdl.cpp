/*
 * SDL version of the system box. It returns false without trying when the environment names
 * neither an X11 nor a Wayland display.
 */
#include <SDL.h>

#include <cstdlib>

#include "platform/message_box_system.h"

bool show_system_message_box(const char* caption, const char* text, MessageIconE icon) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(display && *display) && !(wayland && *wayland)) return false;
  Uint32 flags = 0;
  if (icon == MessageIconE::INFORMATION) flags = SDL_MESSAGEBOX_INFORMATION;
  if (icon == MessageIconE::WARNING) flags = SDL_MESSAGEBOX_WARNING;
  if (icon == MessageIconE::STOP) flags = SDL_MESSAGEBOX_ERROR;
  // NONE leaves flags at 0. SDL_ShowSimpleMessageBox returns 0 on success.
  return SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0;
}
