#pragma once
// Writes the description of a loaded project (the format of
// description_reader.h), so that building it gives a project that loads to
// the same object tree. Settings that equal what a new object has are left
// out, so the description reads like one written by hand.
//
// Files kept inside the project are written back to disk, one file per
// entry, and the description names them by their path relative to where
// the description itself goes; the name the project stores for a file stays
// in its "name" when that path differs.
#include <filesystem>
#include <string>

#include "authoring/description_format.h"

class ProductionC;

// Writes the stored files into `files_folder` (made when needed) and the
// description into `out`. `description_folder` is where the description
// will be read from. Answers "" on success, else what could not be
// described. The production is only read (flags changed on the way are
// restored).
std::string describe_production(ProductionC& production, const std::filesystem::path& files_folder,
                                const std::filesystem::path& description_folder, JsonT& out);
