/*
 * Decodes JPEG-2000 from a memory buffer with OpenJPEG and repacks it as interleaved bytes for an
 * image importable. Three stream callbacks let OpenJPEG read, skip and seek inside a MemoryStreamC
 * over the caller's bytes. decode_jp2 checks the header's size, decodes, and then image_to_raw
 * converts colour and packs the samples. decode_jpeg_or_jp2 sends JPEG to the libjpeg decoder
 * instead.
 */
#include "image/jp2_decode.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/jpeg_decode.h"

namespace {

constexpr uint32_t MAX_COMPONENTS = 16;

// A read position over the caller's buffer; it does not own the bytes, which must outlive the
// decode.
struct MemoryStreamC {
  const uint8_t* m_pData;
  size_t m_uSize;
  size_t m_uPosition;
};

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* stream = static_cast<MemoryStreamC*>(user);
  const size_t left = stream->m_uSize - stream->m_uPosition;
  // OpenJPEG takes (OPJ_SIZE_T)-1 as end of stream; a read near the end returns only what is left.
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  const size_t count = std::min<size_t>(n, left);
  std::memcpy(buffer, stream->m_pData + stream->m_uPosition, count);
  stream->m_uPosition += count;
  return count;
}

OPJ_OFF_T stream_skip(OPJ_OFF_T n, void* user) {
  auto* stream = static_cast<MemoryStreamC*>(user);
  if (n < 0) {
    // Moves are clamped to the buffer and the distance actually moved is returned, negative going
    // back: at position 10, a skip of -25 moves 10 and returns -10.
    const size_t back = std::min<size_t>(static_cast<size_t>(-n), stream->m_uPosition);
    stream->m_uPosition -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const size_t forward = std::min<size_t>(static_cast<size_t>(n), stream->m_uSize - stream->m_uPosition);
  stream->m_uPosition += forward;
  return static_cast<OPJ_OFF_T>(forward);
}

OPJ_BOOL stream_seek(OPJ_OFF_T position, void* user) {
  auto* stream = static_cast<MemoryStreamC*>(user);
  if (position < 0 || static_cast<uint64_t>(position) > stream->m_uSize) return OPJ_FALSE;
  stream->m_uPosition = static_cast<size_t>(position);
  return OPJ_TRUE;
}

// Discards info, warning and error text, so failures show only through return values.
void on_message(const char*, void*) {}

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// 8-bit YCbCr of three equal-sized components to RGB, in place.
void ycc_to_rgb(opj_image_t* image, size_t count) {
  OPJ_INT32* y = image->comps[0].data;
  OPJ_INT32* cb = image->comps[1].data;
  OPJ_INT32* cr = image->comps[2].data;
  // All three inputs are read before any is overwritten, so comps 0, 1, 2 end up as R, G, B; +0.5
  // rounds before the truncating cast: Y 100, Cb 128, Cr 228 gives R 240, G 29, B 100.
  for (size_t i = 0; i < count; ++i) {
    const double yy = y[i], bb = cb[i] - 128.0, rr = cr[i] - 128.0;
    y[i] = clamp_byte(static_cast<int>(yy + 1.402 * rr + 0.5));
    cb[i] = clamp_byte(static_cast<int>(yy - 0.344136 * bb - 0.714136 * rr + 0.5));
    cr[i] = clamp_byte(static_cast<int>(yy + 1.772 * bb + 0.5));
  }
}

// Components counts bytes per pixel, one per plane up to 8 bits and two above: three 8-bit planes
// plus one 12-bit plane give 5.
bool image_to_raw(opj_image_t* image, RawImageC& out) {
  if (image->numcomps == 0 || image->numcomps > MAX_COMPONENTS) return false;
  const opj_image_comp_t& first = image->comps[0];
  const uint32_t width = first.w, height = first.h;
  if (width == 0 || height == 0) return false;
  uint32_t components = 0;
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.w != width || comp.h != height || comp.data == nullptr || comp.prec == 0 || comp.prec > 16) return false;
    components += (comp.prec + 7) / 8;
  }
  const size_t count = size_t{width} * height;
  // Dividing the limit keeps the size test from overflowing.
  if (count > MAX_PICTURE_BYTES / components) return false;
  if (image->color_space == OPJ_CLRSPC_SYCC && image->numcomps >= 3 && image->comps[0].prec == 8 &&
      image->comps[1].prec == 8 && image->comps[2].prec == 8)
    ycc_to_rgb(image, count);

  RawImageC raw;
  raw.m_ui32Width = width;
  raw.m_ui32Height = height;
  raw.m_ui32Components = components;
  raw.m_ui32Depth = 8 * components;
  raw.m_rData.resize(count * components);
  size_t offset = 0;
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    const uint32_t bytes = (comp.prec + 7) / 8;
    // Signed samples are shifted up by half their range and all are clamped: signed 8-bit -128
    // becomes 0 and 127 becomes 255; a 12-bit 4095 is written as 0x0F, 0xFF.
    const int32_t bias = comp.sgnd ? (1 << (comp.prec - 1)) : 0;
    const int32_t top = (1 << comp.prec) - 1;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t v = static_cast<uint32_t>(std::clamp(comp.data[i] + bias, 0, top));
      uint8_t* p = raw.m_rData.data() + i * components + offset;
      if (bytes == 2) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
      } else {
        p[0] = static_cast<uint8_t>(v);
      }
    }
    offset += bytes;
  }
  out = std::move(raw);
  return true;
}

}  // namespace

Jp2FormatE detect_jp2_format(const uint8_t* data, size_t size) {
  static const uint8_t JP2_BOX[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (data == nullptr) return Jp2FormatE::UNKNOWN;
  if (size >= 12 && std::memcmp(data, JP2_BOX, 12) == 0) return Jp2FormatE::JP2;
  if (size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51)
    return Jp2FormatE::CODESTREAM;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Jp2FormatE::JPEG;
  return Jp2FormatE::UNKNOWN;
}

bool decode_jp2(const uint8_t* data, size_t size, RawImageC& image) {
  const Jp2FormatE format = detect_jp2_format(data, size);
  // Only JPEG-2000 is decoded here; any other header returns false.
  if (format != Jp2FormatE::JP2 && format != Jp2FormatE::CODESTREAM) return false;

  MemoryStreamC memory{data, size, 0};
  // The user data needs no free function because memory lives in this frame and outlives the
  // stream.
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (stream == nullptr) return false;
  opj_stream_set_user_data(stream, &memory, nullptr);
  opj_stream_set_user_data_length(stream, size);
  opj_stream_set_read_function(stream, stream_read);
  opj_stream_set_skip_function(stream, stream_skip);
  opj_stream_set_seek_function(stream, stream_seek);

  opj_codec_t* codec = opj_create_decompress(format == Jp2FormatE::JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_image_t* decoded = nullptr;
  bool ok = codec != nullptr;
  if (ok) {
    opj_set_info_handler(codec, on_message, nullptr);
    opj_set_warning_handler(codec, on_message, nullptr);
    opj_set_error_handler(codec, on_message, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &decoded) && decoded != nullptr;
  }
  if (ok) {
    // Refuse sizes no picture here can have before anything is allocated.
    const uint64_t w = decoded->x1 > decoded->x0 ? decoded->x1 - decoded->x0 : 0;
    const uint64_t h = decoded->y1 > decoded->y0 ? decoded->y1 - decoded->y0 : 0;
    // Two bytes per sample is the widest packing image_to_raw writes, so this bounds the packed
    // picture.
    ok = w > 0 && h > 0 && decoded->numcomps > 0 && decoded->numcomps <= MAX_COMPONENTS &&
         w * h * decoded->numcomps * 2 <= MAX_PICTURE_BYTES;
  }
  ok = ok && opj_decode(codec, stream, decoded) && opj_end_decompress(codec, stream);
  // image is replaced only after every step succeeded; on failure the caller's picture stays as it
  // was.
  ok = ok && image_to_raw(decoded, image);

  // Cleanup runs on every path, whichever step failed.
  if (decoded != nullptr) opj_image_destroy(decoded);
  if (codec != nullptr) opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return ok;
}

bool decode_jpeg_or_jp2(const uint8_t* data, size_t size, RawImageC& image) {
  switch (detect_jp2_format(data, size)) {
    case Jp2FormatE::JPEG: return decode_jpeg_native(data, size, image);
    case Jp2FormatE::JP2:
    case Jp2FormatE::CODESTREAM: return decode_jp2(data, size, image);
    default: return false;
  }
}
