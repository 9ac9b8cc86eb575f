/*
 * Decodes JPEG from memory with libjpeg into a RawImageC, either forcing RGB or keeping greyscale
 * as one component. run_jpeg holds the setjmp that the error exit jumps back to and passes its
 * results out through a JpegReadStateC. decode_jpeg does the setup, the teardown and the copy of
 * the pixels into the picture.
 */
#include "image/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// The error manager and every buffer the decode allocates: plain data, so the
// error exit's longjmp skips no destructor. The caller frees the buffer.
struct JpegErrorC {
  jpeg_error_mgr m_rManager;
  jmp_buf m_rJump;
};

struct JpegReadStateC {
  uint8_t* m_pPixels;
  uint32_t m_ui32Width;
  uint32_t m_ui32Height;
  uint32_t m_ui32Components;
};

// The cast back works because info->err points at m_rManager, the first member of JpegErrorC; the
// jump makes run_jpeg return false from wherever libjpeg failed.
void on_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorC*>(info->err)->m_rJump, 1); }
void on_message(j_common_ptr) {}

bool run_jpeg(jpeg_decompress_struct* info, JpegErrorC* error, const uint8_t* data, size_t size, bool rgb,
              JpegReadStateC* state) {
  // Any libjpeg error below lands here as false; results leave only through state, whose pointer
  // survives the jump.
  if (setjmp(error->m_rJump)) return false;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  // Greyscale stays one component only when rgb is false; everything else decodes as RGB.
  if (rgb || info->jpeg_color_space != JCS_GRAYSCALE) info->out_color_space = JCS_RGB;
  info->quantize_colors = FALSE;
  jpeg_calc_output_dimensions(info);
  const size_t row_bytes = size_t{info->output_width} * static_cast<size_t>(info->output_components);
  // Height is compared with the limit divided by the row size, so the product cannot overflow; a
  // 4000-pixel RGB row counts 12000 bytes.
  if (info->output_width == 0 || info->output_height == 0 || row_bytes == 0 ||
      info->output_height > MAX_PICTURE_BYTES / row_bytes)
    return false;
  jpeg_start_decompress(info);
  state->m_pPixels = static_cast<uint8_t*>(std::malloc(row_bytes * info->output_height));
  if (state->m_pPixels == nullptr) return false;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = state->m_pPixels + row_bytes * info->output_scanline;
    if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
  }
  state->m_ui32Width = info->output_width;
  state->m_ui32Height = info->output_height;
  state->m_ui32Components = static_cast<uint32_t>(info->output_components);
  jpeg_finish_decompress(info);
  return true;
}

bool decode_jpeg(const uint8_t* data, size_t size, bool rgb, RawImageC& image) {
  if (data == nullptr || size == 0) return false;
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof(info));
  JpegErrorC error;
  info.err = jpeg_std_error(&error.m_rManager);
  error.m_rManager.error_exit = on_error_exit;
  error.m_rManager.output_message = on_message;
  JpegReadStateC state{};
  const bool ok = run_jpeg(&info, &error, data, size, rgb, &state);
  // Destroy runs on success and failure alike; the malloc'd buffer is freed after its bytes are
  // copied.
  jpeg_destroy_decompress(&info);
  if (ok) {
    RawImageC decoded;
    decoded.m_ui32Width = state.m_ui32Width;
    decoded.m_ui32Height = state.m_ui32Height;
    decoded.m_ui32Components = state.m_ui32Components;
    decoded.m_ui32Depth = 8 * state.m_ui32Components;
    decoded.m_rData.assign(state.m_pPixels,
                           state.m_pPixels + size_t{state.m_ui32Width} * state.m_ui32Height * state.m_ui32Components);
    image = std::move(decoded);
  }
  std::free(state.m_pPixels);
  return ok;
}

}  // namespace

bool decode_jpeg_rgb(const uint8_t* data, size_t size, RawImageC& image) { return decode_jpeg(data, size, true, image); }

bool decode_jpeg_native(const uint8_t* data, size_t size, RawImageC& image) {
  return decode_jpeg(data, size, false, image);
}
