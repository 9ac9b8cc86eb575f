#pragma once
// A subcommand of the `kalindro` tool. It receives the arguments after its
// own name (argv[0] is the subcommand's name) and returns the exit code:
// 0 success, 1 failure, 2 wrong usage.
constexpr int EXIT_USAGE = 2;

using CommandFunctionT = int (*)(int argc, char** argv);
