#include "asx/asx_object_kinds.h"

#include "asx/asx_object.h"

AsxObjectC* create_object_of_kind(uint8_t kind) {
  // The procedural classes join here as they are built; until then a kind
  // keeps its byte (so it is stored again unchanged) on a plain object.
  auto* object = new AsxObjectC();
  object->set_kind(kind);
  return object;
}
