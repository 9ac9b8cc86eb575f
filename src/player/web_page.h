#pragma once
// Opens a web page in the viewer's browser without a shell in between: the
// address reaches the program as one argument, whatever characters it holds.

// Which program was started.
enum class WebPageLauncherE {
  NONE,      // neither could be started
  XDG_OPEN,  // "xdg-open", found on PATH
  BROWSER,   // the program $BROWSER names (looked up on PATH unless it is a path)
  SHELL,     // Windows: the handler the system has for web addresses
};

// Windows: hands the address to the system (ShellExecute), which starts the
// viewer's browser. Elsewhere: starts "xdg-open <address>"; when that program cannot be started, the one
// named by $BROWSER with the address as its argument. Does not wait for the
// program: a background thread reaps it when it ends.
WebPageLauncherE open_web_page(const char* address);
