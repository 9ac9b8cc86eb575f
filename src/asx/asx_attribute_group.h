#pragma once
// Custom attributes of a scene node: an open list of engine parameters,
// named after the node, whose types and names come from the data rather
// than from an effect's constructor, so its chunk form stores them.
#include <cstdint>

#include "param/param_group.h"

class AsxAttributeGroupC : public ParamListGroupC {
 public:
  explicit AsxAttributeGroupC(const char* name) : ParamListGroupC(nullptr, name, 0) {}

  AsxAttributeGroupC* create() const override { return new AsxAttributeGroupC(get_name()); }
  // Per parameter in list order chunk 0x2000 + id, version 1: type code,
  // name, style, then the parameter's own chunks; then the head 0x1000.
  uint32_t save(ChunkWriterC* writer) override;
  // The head restores name and flags; each chunk from 0x2000 up makes a new
  // parameter of the stored type (other types are skipped), which loads its
  // own chunks and is appended.
  uint32_t load(ChunkReaderC* reader) override;

  // A new parameter of a stored type code with the defaults it is made with
  // for custom attributes (animatable, no limits); null for unknown codes.
  static ParameterC* make_param(int32_t type, const char* name, int32_t id, uint32_t style);
};
