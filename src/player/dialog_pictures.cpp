/*
 * Turns one of the two embedded PNG byte arrays into an RGB image. The signature is checked here
 * and cut off before decode_png sees the rest, and only three-component results are handed back.
 */
#include "player/dialog_pictures.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "image/png_decode.h"

// Written by the build from src/player/resources/*.png.
extern const unsigned char SETUP_PICTURE_PNG[];
extern const std::size_t SETUP_PICTURE_PNG_SIZE;
extern const unsigned char LOADING_PICTURE_PNG[];
extern const std::size_t LOADING_PICTURE_PNG_SIZE;

bool decode_dialog_picture(DialogPictureE which, RawImageC& image) {
  const bool setup = which == DialogPictureE::SETUP;
  const uint8_t* bytes = setup ? SETUP_PICTURE_PNG : LOADING_PICTURE_PNG;
  const size_t size = setup ? SETUP_PICTURE_PNG_SIZE : LOADING_PICTURE_PNG_SIZE;
  const size_t signature = sizeof PNG_SIGNATURE;
  // An array shorter than the signature, or one that does not start with it, fails before any
  // decoding.
  if (size < signature || std::memcmp(bytes, PNG_SIGNATURE, signature) != 0) return false;
  PngDecodeResultC result;
  if (!decode_png(bytes + signature, size - signature, PngDecodeOptionsC{}, result)) return false;
  // Grey or four-component pictures are refused, because the rows are read as three bytes per
  // pixel.
  if (result.m_rImage.m_ui32Components != 3) return false;
  // `image` is written only on success; on failure it keeps what it held.
  image = std::move(result.m_rImage);
  return true;
}
