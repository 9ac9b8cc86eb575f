/*
 * Checks and resolves the option values that the subcommands share. The validators reuse the same
 * parsers the commands call later, so a value that passed its check also parses after the project
 * loads. Times stay text until resolve_time can ask a SongClockC. Each validator answers an empty
 * string for a good value and a message otherwise.
 */
#include "tools/tool_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "authoring/frame_rate.h"
#include "authoring/song_time.h"

namespace {

bool parse_positive_int(const std::string& text, int& value) {
  // Requiring a leading digit rejects the signs and spaces that strtoll would accept. "+5" and "
  // 5" fail, while "640" passes.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Rejects overflow (errno is set), trailing characters such as "12a", zero, and any value above
  // INT32_MAX.
  if (errno != 0 || *end != '\0' || v <= 0 || v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool parse_size(const std::string& text, int& width, int& height) {
  // Splits at the first 'x' only, so "640x480x2" fails on its height and "640X480" finds no
  // separator. Width and height change only on success.
  const size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos || !parse_positive_int(text.substr(0, x), w) || !parse_positive_int(text.substr(x + 1), h))
    return false;
  width = w;
  height = h;
  return true;
}

CLI::Validator size_check() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int w = 0, h = 0;
        return parse_size(text, w, h) ? "" : "expected WIDTHxHEIGHT with both sides positive (such as 640x480), not \"" +
                                                 text + "\"";
      },
      "");
}

CLI::Validator positive_whole_number_check() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int v = 0;
        return parse_positive_int(text, v) ? "" : "expected a whole number above 0, not \"" + text + "\"";
      },
      "");
}

CLI::Validator frame_rate_check() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        FrameRateC rate;
        return parse_frame_rate(text, rate)
                   ? ""
                   : "expected frames per second above 0 (such as 30, 29.97, 0.25 or 30000/1001), not \"" + text + "\"";
      },
      "");
}

CLI::Validator non_empty_check() {
  return CLI::Validator([](std::string& text) -> std::string { return text.empty() ? "needs a non-empty value" : ""; },
                        "");
}

CLI::Option* add_modules_option(CLI::App& command, std::string& folder) {
  return command
      .add_option("--modules", folder,
                  "folder of effect modules (*.so) to register first, as the player does (such as build/modules)")
      ->type_name("DIR");
}

CLI::Option* add_time_option(CLI::App& command, const std::string& name, std::string& text,
                             const std::string& description) {
  return command.add_option(name, text, description)->type_name("TIME")->check(non_empty_check());
}

const char* time_forms_help() {
  // With 120 beats per minute and 4 units per beat, the rate is 256 × 120 × 4 / 60 = 2048 ticks
  // per second, so 48s equals the 98304 ticks of the first example.
  return "TIME is a tick count (98304), seconds (48s, 48.5s), minutes and seconds (1:05, 1:05.250) or a marker of\n"
         "the composition (\"part B\"), optionally moved by such a duration (\"part B+2s\", \"part B-4096\").\n"
         "Seconds become ticks at the composition's 256 x beats per minute x units per beat / 60 ticks per\n"
         "second, rounded to the nearest tick (halves away from zero). 'kalindro info --markers' lists the markers.";
}

int32_t resolve_time(const SongClockC& clock, const std::string& option, const std::string& text) {
  int32_t ticks = 0;
  // An empty problem means success. Because this runs inside a command's callback, the throw
  // reaches run_tool as a parse error.
  const std::string problem = clock.to_ticks(text, ticks);
  if (!problem.empty()) throw CLI::ValidationError(option, problem);
  return ticks;
}
