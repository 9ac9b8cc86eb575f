/*
 * Decodes a signature-less PNG stream held in memory into a RawImageC using libpng. decode_png
 * creates the libpng structs and hands off to run_png, which makes every libpng call under one
 * setjmp. Inside it, read_stored feeds bytes from PngReadStateC, set_transforms picks the
 * conversions to 8-bit samples, read_rows allocates and fills the rows, and read_palette copies a
 * kept palette. Only plain data in PngReadStateC survives a longjmp. After libpng is destroyed,
 * decode_png copies the buffers into owned vectors on success and frees them on every path.
 */
#include "image/png_decode.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "image/texture_pipeline.h"

// Importers compare and strip these eight bytes before storing, so run_png tells libpng they were
// already consumed.
const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

namespace {

// Everything the decode touches between setjmp and a possible longjmp:
// plain data only, so an error exit skips no destructor. Buffers are
// malloc'ed and freed by the caller.
struct PngReadStateC {
  const uint8_t* m_pData;
  size_t m_uSize;
  // Read offset into m_pData; read_stored never moves it past m_uSize.
  size_t m_uPosition;
  uint8_t* m_pPixels;
  // One pointer per row into m_pPixels, the form png_read_image takes.
  png_bytep* m_ppRows;
  uint8_t* m_pPalette;
  uint32_t m_ui32Width;
  uint32_t m_ui32Height;
  uint32_t m_ui32Depth;
  uint32_t m_ui32Components;
  int m_iColorType;
  int m_iPaletteEntries;
  // Bytes per pixel before transforms; integer division makes it 0 below 8 bits per pixel.
  int m_iStoredBytesPerPixel;
  size_t m_uRowBytes;
};

// Because the position never passes the size, the subtraction cannot wrap. A request past the end
// raises png_error, which longjmps out before the memcpy.
void read_stored(png_structp png, png_bytep out, size_t n) {
  auto* state = static_cast<PngReadStateC*>(png_get_io_ptr(png));
  if (n > state->m_uSize - state->m_uPosition) png_error(png, "read past the stored data");
  std::memcpy(out, state->m_pData + state->m_uPosition, n);
  state->m_uPosition += n;
}

// Jumps back to run_png's setjmp, which then returns false; libpng's message is dropped and
// warnings are ignored.
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// The helpers below run inside run_png's setjmp: they may png_error, and so
// hold nothing that needs a destructor.

// The transforms to 8-bit samples the texture pipeline takes.
void set_transforms(png_structp png, png_infop info, const PngDecodeOptionsC* options, int color_type,
                    int bit_depth) {
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Alpha is stripped only in the mode pipeline when transparency is not TRANSPARENCY_ALPHA; the
  // plain pipeline keeps it.
  if ((color_type & PNG_COLOR_MASK_ALPHA) != 0 && options->m_bModePipeline &&
      options->m_i32TransparencyMode != TRANSPARENCY_ALPHA)
    png_set_strip_alpha(png);
  // A palette stays as one index byte per pixel (packing widens 1-, 2- and 4-bit indices) only
  // with paletted textures on. In the mode pipeline it also needs a non-negative mipmap mode and
  // SOLID transparency; otherwise it expands to RGB.
  bool keep_palette = use_paletted_textures();
  if (options->m_bModePipeline)
    keep_palette = keep_palette && options->m_i32MipmapMode >= 0 && options->m_i32TransparencyMode == TRANSPARENCY_SOLID;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    if (keep_palette)
      png_set_packing(png);
    else
      png_set_palette_to_rgb(png);
  }
  // 16-bit samples are scaled down to 8 so every result has depth 8.
  if (bit_depth == 16) png_set_scale_16(png);

  if (options->m_bModePipeline) {
    double file_gamma = DEFAULT_FILE_GAMMA;
    double stored_gamma = 0.0;
    // A gAMA chunk replaces DEFAULT_FILE_GAMMA only when present and positive.
    if (png_get_gAMA(png, info, &stored_gamma) != 0 && stored_gamma > 0.0) file_gamma = stored_gamma;
    png_set_gamma(png, screen_gamma(options->m_dGamma), file_gamma);
  }
  // Lets png_read_image assemble interlaced passes into whole rows.
  png_set_interlace_handling(png);
}

void read_rows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, PngReadStateC* state) {
  state->m_uRowBytes = png_get_rowbytes(png, info);
  state->m_iColorType = png_get_color_type(png, info);
  state->m_ui32Depth = png_get_bit_depth(png, info);
  // Row bytes are post-transform, so components follow from them: RGB 100 wide gives 300 / 100 =
  // 3. A depth other than 8, or rows that are not whole pixels, fails.
  state->m_ui32Components = static_cast<uint32_t>(state->m_uRowBytes / width);
  if (state->m_ui32Depth != 8 || state->m_ui32Components * width != state->m_uRowBytes)
    png_error(png, "unexpected row layout");
  // Compares height against MAX_PICTURE_BYTES / rowbytes, so the product for the malloc below
  // cannot overflow.
  if (height > MAX_PICTURE_BYTES / state->m_uRowBytes) png_error(png, "picture too large");

  // These buffers are malloc'ed rather than vectors so a longjmp leaks nothing: decode_png frees
  // whatever got allocated.
  state->m_pPixels = static_cast<uint8_t*>(std::malloc(state->m_uRowBytes * height));
  state->m_ppRows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (state->m_pPixels == nullptr || state->m_ppRows == nullptr) png_error(png, "out of memory");
  for (png_uint_32 i = 0; i < height; ++i) state->m_ppRows[i] = state->m_pPixels + i * state->m_uRowBytes;
  png_read_image(png, state->m_ppRows);
  // Reads up to the end of the stream, so a corrupt or truncated tail fails the whole decode.
  png_read_end(png, nullptr);
}

void read_palette(png_structp png, png_infop info, PngReadStateC* state) {
  png_colorp palette = nullptr;
  int entries = 0;
  // A kept palette picture without a usable PLTE chunk fails.
  if (png_get_PLTE(png, info, &palette, &entries) == 0 || entries <= 0) png_error(png, "no palette");
  state->m_pPalette = static_cast<uint8_t*>(std::malloc(3 * static_cast<size_t>(entries)));
  if (state->m_pPalette == nullptr) png_error(png, "out of memory");
  for (int i = 0; i < entries; ++i) {
    state->m_pPalette[3 * i] = palette[i].red;
    state->m_pPalette[3 * i + 1] = palette[i].green;
    state->m_pPalette[3 * i + 2] = palette[i].blue;
  }
  state->m_iPaletteEntries = entries;
}

// Runs libpng; false after any libpng error. Only the state is written.
bool run_png(png_structp png, png_infop info, const PngDecodeOptionsC* options, PngReadStateC* state) {
  // Nonzero after on_error's longjmp; buffers already allocated stay in state for decode_png to
  // free.
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, state, read_stored);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  // Taken before the transforms: 8-bit RGBA 10 wide gives 40 / 10 = 4, while 4-bit palette 10 wide
  // gives 5 / 10 = 0.
  state->m_iStoredBytesPerPixel = static_cast<int>(png_get_rowbytes(png, info) / width);
  set_transforms(png, info, options, color_type, bit_depth);
  // Makes the row bytes, colour type and depth read by read_rows reflect the transforms.
  png_read_update_info(png, info);
  read_rows(png, info, width, height, state);
  if (state->m_iColorType == PNG_COLOR_TYPE_PALETTE) read_palette(png, info, state);
  state->m_ui32Width = width;
  state->m_ui32Height = height;
  return true;
}

}  // namespace

bool decode_png(const uint8_t* data, size_t size, const PngDecodeOptionsC& options, PngDecodeResultC& result) {
  if (data == nullptr || size == 0) return false;
  // Zero-initialised, so the frees at the end are no-ops for buffers never allocated.
  PngReadStateC state{};
  state.m_pData = data;
  state.m_uSize = size;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A missing info struct skips run_png and counts as failure.
  bool ok = info != nullptr && run_png(png, info, &options, &state);
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);

  if (ok) {
    RawImageC image;
    image.m_ui32Width = state.m_ui32Width;
    image.m_ui32Height = state.m_ui32Height;
    image.m_ui32Depth = state.m_ui32Depth;
    image.m_ui32Components = state.m_ui32Components;
    // 8 only when the transformed colour type still carries alpha.
    image.m_ui32Alpha = (state.m_iColorType & PNG_COLOR_MASK_ALPHA) != 0 ? 8 : 0;
    image.m_rData.assign(state.m_pPixels, state.m_pPixels + state.m_uRowBytes * state.m_ui32Height);
    if (state.m_pPalette != nullptr)
      image.m_rPalette.assign(state.m_pPalette, state.m_pPalette + 3 * static_cast<size_t>(state.m_iPaletteEntries));
    result.m_rImage = std::move(image);
    result.m_i32ColorType = state.m_iColorType;
    result.m_i32PaletteEntries = state.m_iPaletteEntries;
    result.m_i32StoredBytesPerPixel = state.m_iStoredBytesPerPixel;
  }
  // Runs on both paths; free ignores null pointers.
  std::free(state.m_pPixels);
  std::free(state.m_ppRows);
  std::free(state.m_pPalette);
  return ok;
}
