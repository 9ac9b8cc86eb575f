#include <windows.h>
#include <shellapi.h>

#include "platform/wide_path.h"
#include "player/web_page.h"

WebPageLauncherE open_web_page(const char* address) {
  // Above 32 is success; the browser runs on its own.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen_utf8(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32 ? WebPageLauncherE::SHELL : WebPageLauncherE::NONE;
}
