#pragma once
// How a subcommand joins the `kalindro` tool: an add function puts the
// subcommand, its options and its run callback into the tool's
// command-line app. The callback leaves its exit code in the ToolRunC:
// 0 success, 1 failure. Wrong usage (exit 2) is thrown as a CLI11 parse
// error, also from a callback that finds a bad value only once the project
// is loaded (an unknown marker); the tool reports it like any other.
namespace CLI {
class App;
}
class ClassRegistryC;

constexpr int EXIT_USAGE = 2;

using RegisterClassesT = void (*)(ClassRegistryC&);

// What the subcommands of one run share.
struct ToolRunC {
  // The classes a command knows besides its --modules (null: the built-in
  // ones); tests pass their own.
  RegisterClassesT m_pRegisterClasses = nullptr;
  int m_i32ExitCode = 0;
};

using AddCommandT = void (*)(CLI::App& tool, ToolRunC& run);
