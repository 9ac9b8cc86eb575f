#include "player/web_page.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {
// Starts `program` (looked up on PATH) with `address` as its only argument.
bool spawn_with_address(const char* program, const char* address) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  // The child starts with no blocked signals and the usual dispositions,
  // whatever this process set up for its own threads.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) sigaddset(&signals, signal);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(address), nullptr};
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return false;

  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
}  // namespace

WebPageLauncherE open_web_page(const char* address) {
  if (spawn_with_address("xdg-open", address)) return WebPageLauncherE::XDG_OPEN;
  const char* browser = std::getenv("BROWSER");
  if (browser && *browser && spawn_with_address(browser, address)) return WebPageLauncherE::BROWSER;
  return WebPageLauncherE::NONE;
}
