/*
 * Implements the two JPEG importables on top of StoredImageC, which keeps the file's bytes:
 * import_file or load fills them, and decode turns them into a picture for the base or calls
 * set_load_failed. JpgImportableC also saves a fixed settings record and forces bottom-up
 * orientation for the mode pipeline. JpgJp2ImportableC saves one flag byte and uses the plain
 * pipeline. get_info writes a one-line summary into m_acInfo.
 */
#include "image/jpeg_importer.h"

#include <cstdio>
#include <cstring>

#include "image/jp2_decode.h"
#include "image/jpeg_decode.h"
#include "image/png_importer_common.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "plugin/builtin_class_info.h"

namespace {
// Five one-byte fields plus four 32-bit ones: 5 + 16 = 21 bytes.
constexpr size_t GLJPG_SETTINGS_SIZE = 21;
}  // namespace

// ---- glJPG ----

ClassKeyC JpgImportableC::get_class_id() const { return PluginClass::JPG_IMPORTER_CLASS_INFO.m_rClassId; }

void JpgImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const JpgImportableC*>(other);
  // Null, self and other importer types are ignored.
  if (source == nullptr || source == this) return;
  m_rSettings = source->m_rSettings;
  m_i32Reserved1 = source->m_i32Reserved1;
  m_i32Reserved2 = source->m_i32Reserved2;
  m_i32PictureWidth = source->m_i32PictureWidth;
  m_i32PictureHeight = source->m_i32PictureHeight;
  copy_stored_from(*source);
}

bool JpgImportableC::decode() {
  RawImageC image;
  m_bLoaded = false;
  if (!decode_jpeg_rgb(get_stored().data(), get_stored().size(), image)) {
    set_load_failed();
    return false;
  }
  // Decoded sizes replace the ones read from the settings chunk; on failure the stored ones stay
  // for get_width and get_height.
  m_i32PictureWidth = static_cast<int32_t>(image.m_ui32Width);
  m_i32PictureHeight = static_cast<int32_t>(image.m_ui32Height);
  // JPEG rows always end up bottom row first.
  ImageSettingsC settings = m_rSettings;
  settings.m_i32Orientation = ORIENTATION_BOTTOM_UP;
  set_image_settings(settings);
  // decode_jpeg_rgb always yields three components, hence 24 bits per pixel.
  set_raw_image(std::move(image), 24);
  m_bLoaded = true;
  return true;
}

uint32_t JpgImportableC::load(ChunkReaderC* reader) {
  return load_stored(reader, [&]() -> uint32_t {
    uint8_t bytes[GLJPG_SETTINGS_SIZE];
    const uint32_t read_status = reader->read(bytes, sizeof(bytes));
    // A failed read returns the reader's status before any field changes.
    if (read_status != STATUS_OK) return read_status;
    const uint8_t* p = bytes;
    m_rSettings.m_i32MipmapMode = take_field<int8_t>(p);
    m_rSettings.m_i32TransparencyMode = take_field<int8_t>(p);
    m_rSettings.m_ui8StencilRed = take_field<uint8_t>(p);
    m_rSettings.m_ui8StencilGreen = take_field<uint8_t>(p);
    m_rSettings.m_ui8StencilBlue = take_field<uint8_t>(p);
    m_i32Reserved1 = take_field<int32_t>(p);
    m_i32Reserved2 = take_field<int32_t>(p);
    m_i32PictureWidth = take_field<int32_t>(p);
    m_i32PictureHeight = take_field<int32_t>(p);
    return STATUS_OK;
  });
}

uint32_t JpgImportableC::save(ChunkWriterC* writer) {
  return save_stored(writer, [&] {
    uint8_t bytes[GLJPG_SETTINGS_SIZE];
    uint8_t* p = bytes;
    // The field order must mirror load byte for byte, or a saved project reads back shifted
    // values.
    put_field<int8_t>(p, static_cast<int8_t>(m_rSettings.m_i32MipmapMode));
    put_field<int8_t>(p, static_cast<int8_t>(m_rSettings.m_i32TransparencyMode));
    put_field<uint8_t>(p, m_rSettings.m_ui8StencilRed);
    put_field<uint8_t>(p, m_rSettings.m_ui8StencilGreen);
    put_field<uint8_t>(p, m_rSettings.m_ui8StencilBlue);
    put_field<int32_t>(p, m_i32Reserved1);
    put_field<int32_t>(p, m_i32Reserved2);
    put_field<int32_t>(p, m_i32PictureWidth);
    put_field<int32_t>(p, m_i32PictureHeight);
    writer->write(bytes, sizeof(bytes));
  });
}

bool JpgImportableC::import_file(const char* path, const ImportOptionsC& options) {
  if (!read_stored(path, png_read_whole_file)) return false;
  // Only mipmap, transparency and stencil come from the options; the other settings keep their
  // values.
  if (const ImageSettingsC* chosen = options.m_pImageSettings) {
    m_rSettings.m_i32MipmapMode = chosen->m_i32MipmapMode;
    m_rSettings.m_i32TransparencyMode = chosen->m_i32TransparencyMode;
    m_rSettings.m_ui8StencilRed = chosen->m_ui8StencilRed;
    m_rSettings.m_ui8StencilGreen = chosen->m_ui8StencilGreen;
    m_rSettings.m_ui8StencilBlue = chosen->m_ui8StencilBlue;
  }
  return decode();
}

const char* JpgImportableC::get_info() {
  if (!m_bLoaded) return IMAGE_ERROR_INFO;
  uint64_t bytes = 0;
  int levels = 1;
  // The estimate counts three bytes per texel and fills bytes and the level count shown as M.
  png_mode_texture_estimate(static_cast<uint32_t>(get_texture_width()), static_cast<uint32_t>(get_texture_height()), 3,
                            m_rSettings.m_i32MipmapMode != 0, bytes, levels);
  std::snprintf(m_acInfo, sizeof(m_acInfo), "RGB %dx%dx%d | %.2fKB | %.2fKB | %dx%d M:%d T:%s", m_i32PictureWidth,
                m_i32PictureHeight, 24, static_cast<double>(get_stored().size()) / 1024.0,
                static_cast<double>(bytes) / 1024.0, get_texture_width(), get_texture_height(), levels,
                transparency_name(m_rSettings.m_i32TransparencyMode));
  return m_acInfo;
}

// ---- JPEG / JPEG-2000 ----

ClassKeyC JpgJp2ImportableC::get_class_id() const { return PluginClass::JPG_JP2_IMPORTER_CLASS_INFO.m_rClassId; }

void JpgJp2ImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const JpgJp2ImportableC*>(other);
  if (source == nullptr || source == this) return;
  m_i32Components = source->m_i32Components;
  copy_stored_from(*source);
}

bool JpgJp2ImportableC::decode() {
  RawImageC image;
  m_bLoaded = false;
  if (!decode_jpeg_or_jp2(get_stored().data(), get_stored().size(), image)) {
    set_load_failed();
    return false;
  }
  m_i32Components = static_cast<int32_t>(image.m_ui32Components);
  // Bits per pixel 0 here; the plain pipeline answers 8 x components.
  set_raw_image(std::move(image), 0);
  m_bLoaded = true;
  return true;
}

uint32_t JpgJp2ImportableC::load(ChunkReaderC* reader) {
  // The old texture goes before new bytes replace the picture it came from; the GL context must be
  // current.
  delete_texture();
  return load_stored(reader, [&] {
    // The flag byte save writes is read to keep the stream in step; its value is unused.
    uint8_t follows = 0;
    return reader->read_u8(follows);
  });
}

uint32_t JpgJp2ImportableC::save(ChunkWriterC* writer) {
  // 1 when the last decode succeeded.
  return save_stored(writer, [&] { writer->write_u8(m_bLoaded ? 1 : 0); });
}

bool JpgJp2ImportableC::import_file(const char* path, const ImportOptionsC&) {
  delete_texture();
  return read_stored(path, png_read_whole_file) && decode();
}

const char* JpgJp2ImportableC::get_info() {
  if (!m_bLoaded) return IMAGE_ERROR_INFO;
  // One component shows as ALPHA because the plain pipeline uploads it as an alpha texture; two
  // components show "?".
  const char* type = m_i32Components == 1 ? "ALPHA" : m_i32Components == 3 ? "RGB" : m_i32Components == 4 ? "RGBA" : "?";
  const uint64_t texture_bytes =
      uint64_t(get_texture_width()) * uint64_t(get_texture_height()) * uint64_t(m_i32Components);
  std::snprintf(m_acInfo, sizeof(m_acInfo), "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", type,
                static_cast<int>(get_width()), static_cast<int>(get_height()), 8 * m_i32Components,
                static_cast<double>(get_stored().size()) / 1024.0, static_cast<double>(texture_bytes) / 1024.0,
                get_texture_width(), get_texture_height());
  return m_acInfo;
}

namespace PluginClass {
SimpleClassDescC<JpgImportableC> JPG_IMPORTER_DESC{JPG_IMPORTER_CLASS_INFO};
SimpleClassDescC<JpgJp2ImportableC> JPG_JP2_IMPORTER_DESC{JPG_JP2_IMPORTER_CLASS_INFO};
}  // namespace PluginClass
