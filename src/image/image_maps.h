#pragma once
// Importables of the image-maps family: named sub-rectangles (or any four
// points) of a picture, so that an image effect can show one part of a
// larger picture. No importer of this family is built in; effects reach one
// only through this interface.
#include <cstdint>

#include "plugin/imported_file.h"

class ImageMapsImportableC : public ImportableC {
 public:
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_IMAGE_MAPS); }

  // The four corner points of map `index` in picture pixels, as x0, y0 ...
  // x3, y3, bottom-left first (then bottom-right, top-right, top-left).
  // False when there is no such map; `out` is then left alone.
  virtual bool get_map(uint16_t index, uint16_t out[8]) = 0;
};
