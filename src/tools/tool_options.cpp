#include "tools/tool_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"

bool parse_int(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool parse_size(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  int32_t w = 0, h = 0;
  if (x == std::string::npos || !parse_int(text.substr(0, x), w) || !parse_int(text.substr(x + 1), h)) return false;
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

bool parse_int_list(const std::string& text, std::vector<int32_t>& values) {
  values.clear();
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    int32_t v = 0;
    if (!parse_int(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v)) return false;
    values.push_back(v);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

std::string parse_arguments(int argc, char** argv, std::string& positional,
                            const std::function<std::string(const std::string& name, const std::string& value)>& take,
                            const std::vector<std::string>& switches) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-') {
      if (!positional.empty()) return "unexpected argument '" + arg + "'";
      positional = arg;
      continue;
    }
    if (std::find(switches.begin(), switches.end(), arg) != switches.end()) {
      const std::string problem = take(arg, "");
      if (!problem.empty()) return problem;
      continue;
    }
    if (i + 1 >= argc) return arg + " needs a value";
    const std::string problem = take(arg, argv[++i]);
    if (!problem.empty()) return problem;
  }
  return {};
}

namespace {
void box_to_stderr(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }
}  // namespace

void print_boxes_to_stderr() { set_message_sink(box_to_stderr); }

bool register_tool_classes(ClassRegistryC& registry, const std::string& modules_dir, const char* tool,
                           RegisterClassesT register_classes) {
  if (!modules_dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(modules_dir, ec)) {
      std::fprintf(stderr, "kalindro %s: no module folder \"%s\"\n", tool, modules_dir.c_str());
      return false;
    }
    registry.load_modules(modules_dir.c_str());
  }
  (register_classes ? register_classes : register_builtin_classes)(registry);
  return true;
}
