#include "tools/production_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "project/production.h"
#include "tools/description_reader.h"
#include "tools/progress.h"

bool is_description_path(const std::string& path) {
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
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "kalindro %s: %s: warning: %s\n", tool, path.c_str(), warning.c_str());
  if (error.empty()) return true;
  std::fprintf(stderr, "kalindro %s: %s: %s\n", tool, path.c_str(), error.c_str());
  return false;
}

OpenResultE open_production(ProductionC& production, const std::string& path, const char* tool) {
  if (is_description_path(path)) return build_description(production, path, tool) ? OpenResultE::OK : OpenResultE::FAILED;
  if (production.load_from_file(path.c_str()) == 0) return OpenResultE::OK;
  return production.is_project_file() ? OpenResultE::PARTIAL : OpenResultE::FAILED;
}
