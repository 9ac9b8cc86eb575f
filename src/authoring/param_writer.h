#pragma once
// One parameter of a loaded effect as the project description gives it:
// only what differs from the same parameter of a newly made effect, so that
// applying the result to a new effect (param_reader.h) restores the
// parameter exactly.
#include <functional>

#include "authoring/description_format.h"

class FileHandleC;
class ParameterC;

// The description's reference to a file of the list; null for no file.
using FileReferenceT = std::function<JsonT(const FileHandleC* file)>;

// False when the parameter equals `fresh` in everything a project stores.
// Otherwise `out` is a plain value when only the static value differs, or
// the object form. `fresh` may be null (everything is written then). The
// parameters are only read; their flags are restored before returning.
bool write_parameter(ParameterC* param, ParameterC* fresh, const FileReferenceT& reference, JsonT& out);
