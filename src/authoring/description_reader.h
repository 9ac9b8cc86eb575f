#pragma once
// Builds a whole project from its description (see docs/authoring.md):
// composition settings and markers, device drivers, the music path, the
// file list with folders (each file imported from disk by its importer),
// layers with time segments and effects with their parameters. Objects are
// made through the production's class registry and filled through the
// engine's own setters and add_key.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "authoring/description_format.h"

class ProductionC;

// Told before each step of a build: `done` of `total` steps are finished
// and `what` comes next (a file entry's key, then "layers").
using BuildProgressT = std::function<void(size_t done, size_t total, const std::string& what)>;

// Replaces everything `production` held. Relative file paths are read from
// `base_folder`. Answers "" on success, else "PLACE: what is wrong" with the
// place as a JSON pointer; the production is then incomplete. What does not
// stop the build (a scene's texture that is not found) is added to
// `warnings` as "PLACE: what".
std::string build_from_description(const JsonT& description, const std::filesystem::path& base_folder,
                                   ProductionC& production, const BuildProgressT& progress = {},
                                   std::vector<std::string>* warnings = nullptr);

// Reads and parses a description file; false with the problem ("not valid
// JSON: ... line 3, column 7 ...") otherwise.
bool read_description_file(const std::filesystem::path& path, JsonT& out, std::string& problem);

// Reads the description file `path` and builds it into `production`, its
// relative paths read from the file's folder: "" on success, else what is
// wrong ("not valid JSON: ...", "/layers/0/...: ..."), without the path.
std::string build_description_file(const std::filesystem::path& path, ProductionC& production,
                                   const BuildProgressT& progress = {}, std::vector<std::string>* warnings = nullptr);
