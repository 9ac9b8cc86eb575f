/*
 * Casts an importable to its picture interface, or null when none.
 */
#include "image/texture_source.h"

#include "plugin/imported_file.h"

TextureSourceC* as_texture_source(ImportableC* importable) { return dynamic_cast<TextureSourceC*>(importable); }
