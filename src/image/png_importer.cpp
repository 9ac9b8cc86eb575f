/*
 * Two importables that keep a PNG stream inside the project and decode it on load or import.
 * GlPngImportableC feeds its ImageSettingsC to the mode pipeline and saves a fixed 31-byte
 * settings record that includes the decoded sizes, so those survive even when the bytes later fail
 * to decode. PngImportableC uses the plain pipeline with a one-byte settings chunk. Both read
 * files through read_png_file, which drops the signature, and rebuild the file by putting it back.
 * Chunk layout and shared bytes come from StoredImageC's load_stored and save_stored.
 */
#include "image/png_importer.h"

#include <cstdio>
#include <cstring>

#include "image/png_decode.h"
#include "image/png_importer_common.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "plugin/builtin_class_info.h"

namespace {

// 1 + 1 + 8 + 4×1 + 4 + 4 + 1 + 4 + 4 = 31 bytes, the widths load and save use in the same order.
constexpr size_t GLPNG_SETTINGS_SIZE = 31;

// Maps the PNG standard's colour type codes to labels; any other value shows as "?".
const char* png_type_name(int32_t color_type) {
  switch (color_type) {
    case 0: return "GRAY";
    case 2: return "RGB";
    case 3: return "PAL";
    case 4: return "GRAYA";
    case 6: return "RGBA";
    default: return "?";
  }
}

// The file's bytes after a valid signature, or false.
bool read_png_file(const char* path, std::vector<uint8_t>& stored) {
  std::vector<uint8_t> bytes;
  // Files shorter than the signature or not starting with it fail. An 8-byte file yields an empty
  // stream, which read_stored rejects.
  if (!png_read_whole_file(path, bytes) || bytes.size() < 8) return false;
  if (std::memcmp(bytes.data(), PNG_SIGNATURE, 8) != 0) return false;
  stored.assign(bytes.begin() + 8, bytes.end());
  return true;
}

// The file as it was on disk: the signature import dropped, then the stream.
bool png_file_content(const StoredImageC& image, std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> stored;
  // Qualified so the call does not dispatch back to the importers' get_file_content overrides,
  // which call this function.
  if (!image.StoredImageC::get_file_content(stored)) return false;
  bytes.assign(PNG_SIGNATURE, PNG_SIGNATURE + 8);
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  return true;
}

}  // namespace

// ---- glPNG ----

GlPngImportableC::GlPngImportableC() : StoredImageC(TexturePipelineE::MODE) {
  // glPNG defaults to keeping alpha.
  m_rSettings.m_i32TransparencyMode = TRANSPARENCY_ALPHA;
}

ClassKeyC GlPngImportableC::get_class_id() const { return PluginClass::GLPNG_IMPORTER_CLASS_INFO.m_rClassId; }

void GlPngImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const GlPngImportableC*>(other);
  // Objects of another class, and copying onto itself, change nothing.
  if (source == nullptr || source == this) return;
  m_rSettings = source->m_rSettings;
  m_i32PaletteEntries = source->m_i32PaletteEntries;
  m_i32ColorType = source->m_i32ColorType;
  m_i32StoredBytesPerPixel = source->m_i32StoredBytesPerPixel;
  m_i32PictureWidth = source->m_i32PictureWidth;
  m_i32PictureHeight = source->m_i32PictureHeight;
  copy_stored_from(*source);
}

bool GlPngImportableC::decode() {
  PngDecodeOptionsC options;
  options.m_bModePipeline = true;
  options.m_i32TransparencyMode = m_rSettings.m_i32TransparencyMode;
  options.m_i32MipmapMode = m_rSettings.m_i32MipmapMode;
  options.m_dGamma = m_rSettings.m_dGamma;
  PngDecodeResultC result;
  // Cleared first so a failed decode leaves the importable unloaded. The recorded sizes and types
  // are overwritten only on success, so values from the settings chunk remain.
  m_bLoaded = false;
  if (!decode_png(get_stored().data(), get_stored().size(), options, result)) {
    set_load_failed();
    return false;
  }
  m_i32PaletteEntries = result.m_i32PaletteEntries;
  m_i32ColorType = result.m_i32ColorType;
  m_i32StoredBytesPerPixel = result.m_i32StoredBytesPerPixel;
  m_i32PictureWidth = static_cast<int32_t>(result.m_rImage.m_ui32Width);
  m_i32PictureHeight = static_cast<int32_t>(result.m_rImage.m_ui32Height);
  set_image_settings(m_rSettings);
  // Bits per pixel as stored, for example 3 bytes gives 24; sub-byte pixels give 0.
  set_raw_image(std::move(result.m_rImage), 8 * m_i32StoredBytesPerPixel);
  m_bLoaded = true;
  return true;
}

uint32_t GlPngImportableC::load(ChunkReaderC* reader) {
  // The settings chunk is read as one block and its fields are taken in the order save writes
  // them; a short read returns the reader's status untouched.
  return load_stored(reader, [&]() -> uint32_t {
    uint8_t bytes[GLPNG_SETTINGS_SIZE];
    const uint32_t read_status = reader->read(bytes, sizeof(bytes));
    if (read_status != STATUS_OK) return read_status;
    const uint8_t* p = bytes;
    m_rSettings.m_i32MipmapMode = take_field<int8_t>(p);
    m_rSettings.m_i32TransparencyMode = take_field<int8_t>(p);
    m_rSettings.m_dGamma = take_field<double>(p);
    m_rSettings.m_i32Orientation = take_field<uint8_t>(p);
    m_rSettings.m_ui8StencilRed = take_field<uint8_t>(p);
    m_rSettings.m_ui8StencilGreen = take_field<uint8_t>(p);
    m_rSettings.m_ui8StencilBlue = take_field<uint8_t>(p);
    m_i32PaletteEntries = take_field<int32_t>(p);
    m_i32ColorType = take_field<int32_t>(p);
    m_i32StoredBytesPerPixel = take_field<uint8_t>(p);
    m_i32PictureWidth = take_field<int32_t>(p);
    m_i32PictureHeight = take_field<int32_t>(p);
    return STATUS_OK;
  });
}

uint32_t GlPngImportableC::save(ChunkWriterC* writer) {
  return save_stored(writer, [&] {
    uint8_t bytes[GLPNG_SETTINGS_SIZE];
    uint8_t* p = bytes;
    // Mode values are written as signed bytes, and orientation and stored bytes per pixel as
    // unsigned bytes, so only values in those ranges round-trip.
    put_field<int8_t>(p, static_cast<int8_t>(m_rSettings.m_i32MipmapMode));
    put_field<int8_t>(p, static_cast<int8_t>(m_rSettings.m_i32TransparencyMode));
    put_field<double>(p, m_rSettings.m_dGamma);
    put_field<uint8_t>(p, static_cast<uint8_t>(m_rSettings.m_i32Orientation));
    put_field<uint8_t>(p, m_rSettings.m_ui8StencilRed);
    put_field<uint8_t>(p, m_rSettings.m_ui8StencilGreen);
    put_field<uint8_t>(p, m_rSettings.m_ui8StencilBlue);
    put_field<int32_t>(p, m_i32PaletteEntries);
    put_field<int32_t>(p, m_i32ColorType);
    put_field<uint8_t>(p, static_cast<uint8_t>(m_i32StoredBytesPerPixel));
    put_field<int32_t>(p, m_i32PictureWidth);
    put_field<int32_t>(p, m_i32PictureHeight);
    writer->write(bytes, sizeof(bytes));
  });
}

bool GlPngImportableC::import_file(const char* path, const ImportOptionsC& options) {
  if (!read_stored(path, read_png_file)) return false;
  // The options' settings replace the importable's own only when given, and decode then uses them.
  if (options.m_pImageSettings != nullptr) m_rSettings = *options.m_pImageSettings;
  return decode();
}

bool GlPngImportableC::get_file_content(std::vector<uint8_t>& bytes) const { return png_file_content(*this, bytes); }

const char* GlPngImportableC::get_info() {
  if (!m_bLoaded) return IMAGE_ERROR_INFO;
  uint64_t bytes = 0;
  int levels = 1;
  // Estimated from the fitted texture size and stored bytes per pixel; mipmap levels are counted
  // only when the mipmap mode is nonzero.
  png_mode_texture_estimate(static_cast<uint32_t>(get_texture_width()), static_cast<uint32_t>(get_texture_height()),
                            static_cast<uint32_t>(m_i32StoredBytesPerPixel), m_rSettings.m_i32MipmapMode != 0, bytes,
                            levels);
  const double file_kb = static_cast<double>(get_stored().size()) / 1024.0;
  const double texture_kb = static_cast<double>(bytes) / 1024.0;
  const char* transparency = transparency_name(m_rSettings.m_i32TransparencyMode);
  // Palette pictures leave out the bits-per-pixel term: for example "PAL 64x64 | …" rather than
  // "RGB 64x64x24 | …".
  if (m_i32ColorType == 3)
    std::snprintf(m_acInfo, sizeof(m_acInfo), "%s %dx%d | %.2fKB | %.2fKB | %dx%d M:%d T:%s",
                  png_type_name(m_i32ColorType), m_i32PictureWidth, m_i32PictureHeight, file_kb, texture_kb,
                  get_texture_width(), get_texture_height(), levels, transparency);
  else
    std::snprintf(m_acInfo, sizeof(m_acInfo), "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d M:%d T:%s",
                  png_type_name(m_i32ColorType), m_i32PictureWidth, m_i32PictureHeight, 8 * m_i32StoredBytesPerPixel,
                  file_kb, texture_kb, get_texture_width(), get_texture_height(), levels, transparency);
  return m_acInfo;
}

// ---- PNG2 ----

ClassKeyC PngImportableC::get_class_id() const { return PluginClass::PNG_IMPORTER_CLASS_INFO.m_rClassId; }

void PngImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const PngImportableC*>(other);
  if (source == nullptr || source == this) return;
  m_i32ColorType = source->m_i32ColorType;
  m_i32Components = source->m_i32Components;
  copy_stored_from(*source);
}

bool PngImportableC::decode() {
  PngDecodeResultC result;
  m_bLoaded = false;
  // Default options leave the mode pipeline off: alpha and gamma are untouched, and a palette is
  // kept whenever paletted textures are on.
  if (!decode_png(get_stored().data(), get_stored().size(), PngDecodeOptionsC{}, result)) {
    set_load_failed();
    return false;
  }
  m_i32ColorType = result.m_i32ColorType;
  m_i32Components = static_cast<int32_t>(result.m_rImage.m_ui32Components);
  set_raw_image(std::move(result.m_rImage), 0);
  m_bLoaded = true;
  return true;
}

uint32_t PngImportableC::load(ChunkReaderC* reader) {
  // Drops the current texture before its bytes are replaced.
  delete_texture();
  return load_stored(reader, [&] {
    uint8_t follows = 0;
    // The settings chunk holds one byte, which is read and discarded.
    return reader->read_u8(follows);
  });
}

uint32_t PngImportableC::save(ChunkWriterC* writer) {
  // The byte records whether the picture had decoded; load does not use it.
  return save_stored(writer, [&] { writer->write_u8(m_bLoaded ? 1 : 0); });
}

bool PngImportableC::import_file(const char* path, const ImportOptionsC&) {
  delete_texture();
  // Options are ignored; a read failure skips the decode.
  return read_stored(path, read_png_file) && decode();
}

bool PngImportableC::get_file_content(std::vector<uint8_t>& bytes) const { return png_file_content(*this, bytes); }

const char* PngImportableC::get_info() {
  if (!m_bLoaded) return IMAGE_ERROR_INFO;
  const double file_kb = static_cast<double>(get_stored().size()) / 1024.0;
  // Computed in 64 bits: a 256×256 texture with 4 components gives 262144 bytes, shown as
  // 256.00KB.
  const double texture_kb =
      static_cast<double>(uint64_t(get_texture_width()) * uint64_t(get_texture_height()) * uint64_t(m_i32Components)) /
      1024.0;
  if (m_i32ColorType == 3)
    std::snprintf(m_acInfo, sizeof(m_acInfo), "%s %dx%d | %.2fKB | %.2fKB | %dx%d", png_type_name(m_i32ColorType),
                  static_cast<int>(get_width()), static_cast<int>(get_height()), file_kb, texture_kb,
                  get_texture_width(), get_texture_height());
  else
    std::snprintf(m_acInfo, sizeof(m_acInfo), "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", png_type_name(m_i32ColorType),
                  static_cast<int>(get_width()), static_cast<int>(get_height()), get_bits_per_pixel(), file_kb,
                  texture_kb, get_texture_width(), get_texture_height());
  return m_acInfo;
}

namespace PluginClass {
// Descriptors that create each importer for its class info.
SimpleClassDescC<GlPngImportableC> GLPNG_IMPORTER_DESC{GLPNG_IMPORTER_CLASS_INFO};
SimpleClassDescC<PngImportableC> PNG_IMPORTER_DESC{PNG_IMPORTER_CLASS_INFO};
}  // namespace PluginClass
