#pragma once
// Builds a whole project from its description (see docs/authoring.md):
// composition settings and markers, device drivers, the music path, the
// file list with folders (each file imported from disk by its importer),
// layers with time segments and effects with their parameters. Objects are
// made through the production's class registry and filled through the
// engine's own setters and add_key.
#include <filesystem>
#include <string>

#include "tools/description_format.h"

class ProductionC;

// Replaces everything `production` held. Relative file paths are read from
// `base_folder`. Answers "" on success, else "PLACE: what is wrong" with the
// place as a JSON pointer; the production is then incomplete.
std::string build_from_description(const JsonT& description, const std::filesystem::path& base_folder,
                                   ProductionC& production);

// Reads and parses a description file; false with the problem ("not valid
// JSON: ... line 3, column 7 ...") otherwise.
bool read_description_file(const std::filesystem::path& path, JsonT& out, std::string& problem);
