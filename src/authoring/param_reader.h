#pragma once
// One parameter of a project description applied to an effect's parameter,
// generic over the seven parameter types.
//
// A parameter is given either as a plain value (a number, [x, y], [x, y, z],
// [r, g, b, a], a text, or a file reference / null) or as an object holding
// "value" and any of "keys", "before", "after", "flags", "spare" and the
// type's own fields ("increment", "min", "max", "labels" for numbers;
// "frame_offset", "speed", "family_filter", "class_filter" for files).
// Values go through the parameter's own setters and keys through its
// track's add_key, so the parameter ends up as the editor would leave it.
#include <functional>

class FileHandleC;
class JsonPlaceC;
class ParameterC;

// The file-list entry a reference names, or a DescriptionErrorC at the place.
using FileLookupT = std::function<FileHandleC*(const JsonPlaceC& place)>;

// Throws DescriptionErrorC for wrong shapes, values outside the
// parameter's range, bad key times and files the parameter does not take.
void read_parameter(ParameterC* param, const JsonPlaceC& place, const FileLookupT& find_file);
