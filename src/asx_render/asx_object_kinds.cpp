#include "asx/asx_object_kinds.h"

#include "asx/asx_object.h"
#include "asx_render/asx_procedural.h"

AsxObjectC* create_object_of_kind(uint8_t kind) {
  AsxObjectC* object = nullptr;
  switch (kind) {
    case ASX_KIND_BILLBOARD:
      object = new AsxBillboardC();
      break;
    case ASX_KIND_STREAM:
      object = new AsxStreamC();
      break;
    case ASX_KIND_WARP:
      object = new AsxWarpC();
      break;
    case ASX_KIND_PNOISE:
      object = new AsxPNoiseC();
      break;
    case ASX_KIND_CROSSARRAY:
      object = new AsxCrossArrayC();
      break;
    case ASX_KIND_TEXTURE:
      object = new AsxTextureObjectC();
      break;
    default:
      // Any other byte is kept on a plain object, so it is stored again unchanged.
      object = new AsxObjectC();
      break;
  }
  object->set_kind(kind);
  return object;
}
