/*
 * Windows version of the system box: the UTF-8 caption and text are widened and shown by
 * MessageBoxW with an OK button.
 */
#include <windows.h>

#include "platform/message_box_system.h"
#include "platform/wide_path.h"

bool show_system_message_box(const char* caption, const char* text, MessageIconE icon) {
  UINT flags = MB_OK;
  if (icon == MessageIconE::INFORMATION) flags |= MB_ICONINFORMATION;
  if (icon == MessageIconE::WARNING) flags |= MB_ICONWARNING;
  if (icon == MessageIconE::STOP) flags |= MB_ICONERROR;
  return MessageBoxW(nullptr, widen_utf8(text).c_str(), widen_utf8(caption).c_str(), flags) != 0;
}
