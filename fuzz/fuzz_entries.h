#pragma once
// The entry functions of the fuzz targets: each takes any bytes and runs one
// reader of outside data on them. The libFuzzer programs and the regression
// test (which replays kept inputs with the normal compiler) call the same
// functions, so a kept input reproduces exactly what the fuzzer found.
//
// Adding a target: write its entry function, add a row to FUZZ_TARGETS and
// one kalindro_fuzz_target() line in fuzz/CMakeLists.txt.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzEntryT = void (*)(const uint8_t* data, size_t size);
// Turns a sample file into an input of the target (the image targets put
// their importer's default settings in front); null keeps the file as it is.
using FuzzSeedT = std::vector<uint8_t> (*)(const std::vector<uint8_t>& file);

struct FuzzTargetC {
  const char* m_sName;
  FuzzEntryT m_pEntry;
  FuzzSeedT m_pSeed;
};

// Every target, by name.
extern const std::vector<FuzzTargetC> FUZZ_TARGETS;
const FuzzTargetC* find_fuzz_target(const std::string& name);

// Once per process, before the first input: boxes go nowhere, the debug
// output is dropped, and the registry is made (with the modules of the
// folder named by KALINDRO_FUZZ_MODULES, when set, registered first as the
// player's folder scan does).
void fuzz_initialize();

// A whole project file from memory, loaded (file references patched), its
// scenes' nodes walked, saved back and released.
void fuzz_project_loader(const uint8_t* data, size_t size);
// An executable image with the resource archive at its end; the player's
// resources are looked up, every entry's bytes are read and the project
// among them is loaded as fuzz_project_loader loads one.
void fuzz_resource_archive(const uint8_t* data, size_t size);
// An image importer's stored payload: the settings block the importer stores
// (its fixed size), then the picture file's bytes; loaded as a project holds
// it, then saved back.
void fuzz_glpng_image(const uint8_t* data, size_t size);
void fuzz_png_image(const uint8_t* data, size_t size);
void fuzz_jpg_image(const uint8_t* data, size_t size);
void fuzz_jpg_jp2_image(const uint8_t* data, size_t size);
// A JSON project description, parsed and built into a production; relative
// paths resolve in an empty folder.
void fuzz_description(const uint8_t* data, size_t size);
// A scene text file, parsed, taken over by a scene, saved in stored form and
// loaded back.
void fuzz_asx_text(const uint8_t* data, size_t size);
// A scene file in stored form (signature and chunks), loaded into a project
// through the tool's import context with its file references resolved, its
// nodes walked, and saved back; seeded from scene text files, turned into
// their stored form.
void fuzz_asx_stored(const uint8_t* data, size_t size);
// A scene text file, parsed and drawn for one frame by an "ASX Player" into a
// small hidden window (needs a display; without one only parsed).
void fuzz_asx_frame(const uint8_t* data, size_t size);
