/*
 * Opens what a tool is given: a path ending in .json is built as a description, with a progress
 * line and printed warnings, and anything else goes to the production's own loader. The rest of
 * the file resolves the music's path, registers the classes a tool knows, and routes message boxes
 * to stderr.
 */
#include "tools/production_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "authoring/description_reader.h"
#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "tools/progress.h"

namespace {

void box_to_stderr(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

}  // namespace

bool is_description_path(const std::string& path) {
  // Lowercased first, so "demo.JSON" counts as a description too.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".json";
}

bool build_description(ProductionC& production, const std::string& path, const char* tool) {
  ProgressC progress(std::string("kalindro ") + tool);
  std::vector<std::string> warnings;
  const std::string error = build_description_file(
      path, production, [&](size_t done, size_t total, const std::string& what) { progress.show(done, total, what); },
      &warnings);
  progress.finish();
  // Warnings print whether or not the build failed, after the progress line is cleared.
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "kalindro %s: %s: warning: %s\n", tool, path.c_str(), warning.c_str());
  if (error.empty()) return true;
  std::fprintf(stderr, "kalindro %s: %s: %s\n", tool, path.c_str(), error.c_str());
  return false;
}

OpenResultE open_production(ProductionC& production, const std::string& path, const char* tool) {
  if (is_description_path(path)) return build_description(production, path, tool) ? OpenResultE::OK : OpenResultE::FAILED;
  // A nonzero load result that still recognised a project file is PARTIAL; anything else is
  // FAILED.
  if (production.load_from_file(path.c_str()) == 0) return OpenResultE::OK;
  return production.is_project_file() ? OpenResultE::PARTIAL : OpenResultE::FAILED;
}

std::string find_project_music(const std::string& project, const std::string& stored) {
  if (stored.empty()) return "";
  // The error_code overloads keep a bad path from throwing; a failed check counts as not found.
  std::error_code ec;
  if (std::filesystem::exists(stored, ec)) return stored;
  // For project "demo/show.kp" and stored "song.ogg" not found as given, this tries
  // "demo/song.ogg".
  const std::filesystem::path beside = std::filesystem::path(project).parent_path() / stored;
  return std::filesystem::exists(beside, ec) ? beside.string() : "";
}

void print_boxes_to_stderr() { set_message_sink(box_to_stderr); }

bool register_tool_classes(ClassRegistryC& registry, const std::string& modules_dir, const char* tool,
                           RegisterClassesT register_classes) {
  if (!modules_dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(modules_dir, ec)) {
      // Returning false here skips all registration, the built-in classes included.
      std::fprintf(stderr, "kalindro %s: no module folder \"%s\"\n", tool, modules_dir.c_str());
      return false;
    }
    registry.load_modules(modules_dir.c_str());
  }
  if (!register_classes) {
    register_builtin_classes(registry);
    return true;
  }
  register_classes(registry);
  // A host's own set still needs these for projects holding scenes.
  register_scene_classes(registry);
  return true;
}
