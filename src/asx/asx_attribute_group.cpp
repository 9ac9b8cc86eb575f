/*
 * Saves and loads a node's custom attributes. save writes one chunk per parameter, with the
 * parameter id folded into the chunk id, then the group head. load rebuilds each parameter from
 * its chunk through make_param, so the list's types, names and ids come from the file. make_param
 * maps a stored type code to a new parameter with fixed defaults.
 */
#include "asx/asx_attribute_group.h"

#include <string>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/text_param.h"
#include "param/vector_param.h"

namespace {
constexpr size_t NAME_MAX_LENGTH = 255;
}  // namespace

// Each type starts from a zero value (opaque black for colour) with a type-specific step; text
// starts with its own name as content. An unknown code returns null, which load treats as a chunk
// to skip.
ParameterC* AsxAttributeGroupC::make_param(int32_t type, const char* name, int32_t id, uint32_t style) {
  switch (type) {
    case PARAM_TYPE_INT:
      return new IntParamC(nullptr, name, 0, id, style, true, 0, 0, 1);
    case PARAM_TYPE_FLOAT:
      return new FloatParamC(nullptr, name, 0.0f, id, style, true, 0.0f, 0.0f, 0.01f);
    case PARAM_TYPE_VECTOR2:
      return new Vec2ParamC(nullptr, name, {}, id, style, true, {}, {}, 0.1f);
    case PARAM_TYPE_VECTOR3:
      return new Vec3ParamC(nullptr, name, {}, id, style, true, {}, {}, 0.1f);
    case PARAM_TYPE_COLOR:
      return new ColorParamC(nullptr, name, {0.0f, 0.0f, 0.0f, 1.0f}, id, style, true);
    case PARAM_TYPE_TEXT:
      return new TextParamC(nullptr, name, name, id, style);
    case PARAM_TYPE_FILE:
      return new FileParamC(nullptr, name, ClassFamilyIdC(), ClassKeyC(), id, style, true);
    default:
      return nullptr;
  }
}

uint32_t AsxAttributeGroupC::save(ChunkWriterC* writer) {
  for (int i = 0; i < get_param_count(); ++i) {
    ParameterC* param = get_param(i);
    // Chunk id is GROUP_CHUNK_PARAM plus the parameter id, which load recovers by subtraction.
    writer->begin_chunk(GROUP_CHUNK_PARAM + static_cast<uint32_t>(param->get_id()), 1);
    writer->write_i32(param->get_type());
    writer->write_string(param->get_name(), NAME_MAX_LENGTH);
    writer->write_i32(static_cast<int32_t>(param->get_style()));
    param->save(writer);
    writer->end_chunk();
  }
  save_head(writer, 1);
  return writer->get_status();
}

uint32_t AsxAttributeGroupC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {1}, [&](uint32_t id, uint32_t) -> uint32_t {
    if (id == GROUP_CHUNK_HEAD) return load_head(reader);
    // Any id below GROUP_CHUNK_PARAM other than the head is skipped.
    if (id < GROUP_CHUNK_PARAM) return STATUS_OK;
    int32_t type = 0;
    std::string name;
    int32_t style = 0;
    reader->read_i32(type);
    reader->read_string(name);
    // Status is checked once, after type, name and style have all been read.
    if (reader->read_i32(style) != STATUS_OK) return reader->get_status();
    ParameterC* param =
        make_param(type, name.c_str(), static_cast<int32_t>(id - GROUP_CHUNK_PARAM), static_cast<uint32_t>(style));
    // Unknown type: the chunk is skipped and loading goes on.
    if (!param) return STATUS_OK;
    param->set_parent(this);
    const uint32_t status = param->load(reader);
    // On failure the new parameter is freed, never added, and the status is returned.
    if (!status_succeeded(status)) {
      delete param;
      return status;
    }
    add_param(param);
    return STATUS_OK;
  });
}
