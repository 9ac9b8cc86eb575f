#pragma once
// A scene as a file of its own in the form a project stores it: a
// signature, then exactly the chunks the scene saves inside a project. A
// stored scene keeps no source text, so this is how it leaves a project and
// comes back with the same bytes. References to other imported files stay
// the entry indices of the project the scene was written from.
#include <cstddef>
#include <cstdint>
#include <vector>

class AsxSceneC;
class FileIndexMapC;
class ImportContextC;

constexpr char ASX_STORED_SIGNATURE[] = "KALINDRO|ASXB";
constexpr int ASX_STORED_SIGNATURE_LENGTH = 13;
// The extension such files are written with (without the dot).
constexpr const char* ASX_STORED_EXTENSION = "asxb";

// The signature and the scene's chunks. `indices` answers the entry index
// of every file the scene refers to (null: every reference is written as
// none). STATUS_OK, or the writer's failure.
uint32_t asx_write_stored_form(AsxSceneC& scene, const FileIndexMapC* indices, std::vector<uint8_t>& out);

bool asx_is_stored_form(const uint8_t* data, size_t size);
// Whether the file at `path` begins with the signature.
bool asx_is_stored_file(const char* path);

// Loads a stored form into `scene` (an empty scene, which keeps what it
// read even on failure). After a successful load each reference to another
// file is handed to `context` by its entry index (null: references stay
// empty); the slots live as long as the scene's objects. STATUS_OK, or why
// the data do not load.
uint32_t asx_read_stored_form(const uint8_t* data, size_t size, AsxSceneC& scene, ImportContextC* context);
