#pragma once
// Runs one of the built programs as a child process in a given directory,
// headless, and collects its exit code and everything it printed.
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

struct RunResultC {
  int m_i32ExitCode = -1;  // -1 when the child did not exit normally
  std::string m_sOutput;   // stdout and stderr, interleaved
};

// What a child meets besides its arguments, for faults made on purpose.
struct ChildSetupC {
  // NAME=value entries replacing inherited ones; a bare NAME removes it.
  std::vector<std::string> m_rEnvironment;
  // Bytes the child may write into any one file (a full disk); -1: no limit.
  long m_i64FileSizeLimit = -1;
  // Permissions bind the child even when it runs as root (a read-only folder).
  bool m_bObeyPermissions = false;
};

// A program started in the background; `finish` waits for it.
class ChildProcessC {
 public:
  // `headless`: KALINDRO_HEADLESS=1 in the child's environment.
  ChildProcessC(const std::string& program, const std::vector<std::string>& args,
                const std::string& working_directory, bool headless = true, const ChildSetupC& setup = {}) {
    // Everything the child needs is built before fork.
    std::vector<std::string> env_strings;
    if (headless) env_strings.push_back("KALINDRO_HEADLESS=1");
    auto replaced = [&](const char* entry) {
      if (std::strncmp(entry, "KALINDRO_HEADLESS=", 18) == 0) return true;
      for (const std::string& own : setup.m_rEnvironment) {
        const std::string name = own.substr(0, own.find('='));
        if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
      }
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
      if (!replaced(*e)) env_strings.emplace_back(*e);
    }
    for (const std::string& own : setup.m_rEnvironment) {
      if (own.find('=') != std::string::npos) env_strings.push_back(own);
    }
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = {program};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return;
    m_iPid = fork();
    if (m_iPid < 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (m_iPid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      if (chdir(working_directory.c_str()) != 0) _exit(126);
      if (setup.m_i64FileSizeLimit >= 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the child
        const rlimit limit{static_cast<rlim_t>(setup.m_i64FileSizeLimit), static_cast<rlim_t>(setup.m_i64FileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      }
      if (setup.m_bObeyPermissions && geteuid() == 0) {
        // Gone from the bounding set, the overrides stay gone after exec.
        if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
          _exit(125);
      }
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(fds[1]);
    m_i32Output = fds[0];
  }
  ~ChildProcessC() {
    if (m_iPid > 0) finish();
  }
  ChildProcessC(const ChildProcessC&) = delete;
  ChildProcessC& operator=(const ChildProcessC&) = delete;

  pid_t pid() const { return m_iPid; }

  // Everything the child printed so far; never waits.
  const std::string& output_so_far() {
    char buffer[4096];
    pollfd ready{m_i32Output, POLLIN, 0};
    while (m_i32Output >= 0 && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
      const ssize_t n = read(m_i32Output, buffer, sizeof buffer);
      if (n <= 0) break;
      m_sSeen.append(buffer, static_cast<size_t>(n));
    }
    return m_sSeen;
  }

  // Reads the child's output until it closes it, then reaps the child.
  RunResultC finish() {
    RunResultC result;
    if (m_iPid <= 0) return result;
    result.m_sOutput = std::move(m_sSeen);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(m_i32Output, buffer, sizeof buffer)) > 0) result.m_sOutput.append(buffer, static_cast<size_t>(n));
    close(m_i32Output);
    int status = 0;
    if (waitpid(m_iPid, &status, 0) == m_iPid && WIFEXITED(status)) result.m_i32ExitCode = WEXITSTATUS(status);
    m_iPid = -1;
    return result;
  }

 private:
  pid_t m_iPid = -1;
  int m_i32Output = -1;
  std::string m_sSeen;  // read by output_so_far
};

inline RunResultC run_binary(const std::string& program, const std::vector<std::string>& args,
                             const std::string& working_directory, const ChildSetupC& setup = {}) {
  ChildProcessC child(program, args, working_directory, true, setup);
  return child.finish();
}

// The same, with the child's stdin, stdout and stderr on a pseudo-terminal,
// as when a person runs it; the output is what the terminal received.
inline RunResultC run_binary_in_terminal(const std::string& program, const std::vector<std::string>& args,
                                         const std::string& working_directory) {
  std::vector<std::string> env_strings = {"KALINDRO_HEADLESS=1"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "KALINDRO_HEADLESS=", 18) != 0) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings = {program};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  RunResultC result;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    if (chdir(working_directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  char buffer[4096];
  while (true) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      result.m_sOutput.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.m_i32ExitCode = WEXITSTATUS(status);
  return result;
}
