#include "image/jpeg_importer.h"

#include <cstdio>
#include <cstring>

#include "image/jp2_decode.h"
#include "image/jpeg_decode.h"
#include "image/png_importer_common.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "plugin/builtin_class_info.h"

namespace {

constexpr uint32_t CHUNK_FILE_NAME = 0x1000;
constexpr uint32_t CHUNK_SETTINGS = 0x2000;
constexpr uint32_t CHUNK_DATA = 0x3000;
constexpr size_t GLJPG_SETTINGS_SIZE = 21;
constexpr const char* ERROR_INFO = "error loading file";

template <typename T>
void put(uint8_t*& p, T value) {
  std::memcpy(p, &value, sizeof(T));
  p += sizeof(T);
}
template <typename T>
T take(const uint8_t*& p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  p += sizeof(T);
  return value;
}

}  // namespace

// ---- glJPG ----

ClassKeyC JpgImportableC::get_class_id() const { return PluginClass::JPG_IMPORTER_CLASS_INFO.m_rClassId; }

void JpgImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const JpgImportableC*>(other);
  if (source == nullptr || source == this) return;
  m_rSettings = source->m_rSettings;
  m_rStored = source->m_rStored;
  m_i32Reserved1 = source->m_i32Reserved1;
  m_i32Reserved2 = source->m_i32Reserved2;
  m_i32PictureWidth = source->m_i32PictureWidth;
  m_i32PictureHeight = source->m_i32PictureHeight;
  m_sFileName = source->m_sFileName;
  m_bLoaded = source->m_bLoaded;
  copy_image_from(*source);
}

bool JpgImportableC::decode() {
  RawImageC image;
  m_bLoaded = false;
  if (!decode_jpeg_rgb(m_rStored.data(), m_rStored.size(), image)) {
    set_load_failed();
    return false;
  }
  m_i32PictureWidth = static_cast<int32_t>(image.m_ui32Width);
  m_i32PictureHeight = static_cast<int32_t>(image.m_ui32Height);
  // JPEG rows always end up bottom row first.
  ImageSettingsC settings = m_rSettings;
  settings.m_i32Orientation = ORIENTATION_BOTTOM_UP;
  set_image_settings(settings);
  set_raw_image(std::move(image), 24);
  m_bLoaded = true;
  return true;
}

uint32_t JpgImportableC::load(ChunkReaderC* reader) {
  m_rStored.clear();
  m_bLoaded = false;
  const uint32_t status = read_chunks(
      reader, {{CHUNK_FILE_NAME, {1}, [&](uint32_t) { return reader->read_string(m_sFileName); }},
               {CHUNK_SETTINGS, {1},
                [&](uint32_t) {
                  uint8_t bytes[GLJPG_SETTINGS_SIZE];
                  const uint32_t read_status = reader->read(bytes, sizeof(bytes));
                  if (read_status != STATUS_OK) return read_status;
                  const uint8_t* p = bytes;
                  m_rSettings.m_i32MipmapMode = take<int8_t>(p);
                  m_rSettings.m_i32TransparencyMode = take<int8_t>(p);
                  m_rSettings.m_ui8StencilRed = take<uint8_t>(p);
                  m_rSettings.m_ui8StencilGreen = take<uint8_t>(p);
                  m_rSettings.m_ui8StencilBlue = take<uint8_t>(p);
                  m_i32Reserved1 = take<int32_t>(p);
                  m_i32Reserved2 = take<int32_t>(p);
                  m_i32PictureWidth = take<int32_t>(p);
                  m_i32PictureHeight = take<int32_t>(p);
                  return STATUS_OK;
                }},
               {CHUNK_DATA, {1}, [&](uint32_t) { return png_read_stored_bytes(reader, m_rStored); }}});
  if (!status_succeeded(status)) {
    set_load_failed();
    return status;
  }
  if (m_rStored.empty() || !decode()) {
    set_load_failed();
    return STATUS_WRONG_FORMAT;
  }
  return status;
}

uint32_t JpgImportableC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_FILE_NAME, 1);
  writer->write_string(m_sFileName, 255);
  writer->end_chunk();

  uint8_t bytes[GLJPG_SETTINGS_SIZE];
  uint8_t* p = bytes;
  put<int8_t>(p, static_cast<int8_t>(m_rSettings.m_i32MipmapMode));
  put<int8_t>(p, static_cast<int8_t>(m_rSettings.m_i32TransparencyMode));
  put<uint8_t>(p, m_rSettings.m_ui8StencilRed);
  put<uint8_t>(p, m_rSettings.m_ui8StencilGreen);
  put<uint8_t>(p, m_rSettings.m_ui8StencilBlue);
  put<int32_t>(p, m_i32Reserved1);
  put<int32_t>(p, m_i32Reserved2);
  put<int32_t>(p, m_i32PictureWidth);
  put<int32_t>(p, m_i32PictureHeight);
  writer->begin_chunk(CHUNK_SETTINGS, 1);
  writer->write(bytes, sizeof(bytes));
  writer->end_chunk();

  if (m_bLoaded) {
    writer->begin_chunk(CHUNK_DATA, 1);
    png_write_stored_bytes(writer, m_rStored);
    writer->end_chunk();
  }
  return writer->get_status();
}

bool JpgImportableC::import_file(const char* path, void* settings) {
  m_sFileName = path != nullptr ? path : "";
  m_bLoaded = false;
  m_rStored.clear();
  if (!png_read_whole_file(path, m_rStored) || m_rStored.empty()) {
    m_rStored.clear();
    set_load_failed();
    return false;
  }
  if (settings != nullptr) {
    const auto* chosen = static_cast<const ImageSettingsC*>(settings);
    m_rSettings.m_i32MipmapMode = chosen->m_i32MipmapMode;
    m_rSettings.m_i32TransparencyMode = chosen->m_i32TransparencyMode;
    m_rSettings.m_ui8StencilRed = chosen->m_ui8StencilRed;
    m_rSettings.m_ui8StencilGreen = chosen->m_ui8StencilGreen;
    m_rSettings.m_ui8StencilBlue = chosen->m_ui8StencilBlue;
  }
  return decode();
}

const char* JpgImportableC::get_info() {
  static char s_acInfo[256];
  if (!m_bLoaded) return ERROR_INFO;
  uint64_t bytes = 0;
  int levels = 1;
  png_mode_texture_estimate(static_cast<uint32_t>(get_texture_width()), static_cast<uint32_t>(get_texture_height()), 3,
                            m_rSettings.m_i32MipmapMode != 0, bytes, levels);
  std::snprintf(s_acInfo, sizeof(s_acInfo), "RGB %dx%dx%d | %.2fKB | %.2fKB | %dx%d M:%d T:%s", m_i32PictureWidth,
                m_i32PictureHeight, 24, static_cast<double>(m_rStored.size()) / 1024.0,
                static_cast<double>(bytes) / 1024.0, get_texture_width(), get_texture_height(), levels,
                transparency_name(m_rSettings.m_i32TransparencyMode));
  return s_acInfo;
}

// ---- JPEG / JPEG-2000 ----

ClassKeyC JpgJp2ImportableC::get_class_id() const { return PluginClass::JPG_JP2_IMPORTER_CLASS_INFO.m_rClassId; }

void JpgJp2ImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const JpgJp2ImportableC*>(other);
  if (source == nullptr || source == this) return;
  m_rStored = source->m_rStored;
  m_i32Components = source->m_i32Components;
  m_sFileName = source->m_sFileName;
  m_bLoaded = source->m_bLoaded;
  copy_image_from(*source);
}

bool JpgJp2ImportableC::decode() {
  RawImageC image;
  m_bLoaded = false;
  if (!decode_jpeg_or_jp2(m_rStored.data(), m_rStored.size(), image)) {
    set_load_failed();
    return false;
  }
  m_i32Components = static_cast<int32_t>(image.m_ui32Components);
  set_raw_image(std::move(image), 0);
  m_bLoaded = true;
  return true;
}

uint32_t JpgJp2ImportableC::load(ChunkReaderC* reader) {
  delete_texture();
  m_rStored.clear();
  m_bLoaded = false;
  const uint32_t status = read_chunks(
      reader, {{CHUNK_FILE_NAME, {1}, [&](uint32_t) { return reader->read_string(m_sFileName); }},
               {CHUNK_SETTINGS, {1},
                [&](uint32_t) {
                  uint8_t follows = 0;
                  return reader->read_u8(follows);
                }},
               {CHUNK_DATA, {1}, [&](uint32_t) { return png_read_stored_bytes(reader, m_rStored); }}});
  if (!status_succeeded(status)) {
    set_load_failed();
    return status;
  }
  if (m_rStored.empty() || !decode()) {
    set_load_failed();
    return STATUS_WRONG_FORMAT;
  }
  return status;
}

uint32_t JpgJp2ImportableC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_FILE_NAME, 1);
  writer->write_string(m_sFileName, 255);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_SETTINGS, 1);
  writer->write_u8(m_bLoaded ? 1 : 0);
  writer->end_chunk();
  if (m_bLoaded) {
    writer->begin_chunk(CHUNK_DATA, 1);
    png_write_stored_bytes(writer, m_rStored);
    writer->end_chunk();
  }
  return writer->get_status();
}

bool JpgJp2ImportableC::import_file(const char* path, void*) {
  m_sFileName = path != nullptr ? path : "";
  m_bLoaded = false;
  m_rStored.clear();
  delete_texture();
  if (!png_read_whole_file(path, m_rStored) || m_rStored.empty()) {
    m_rStored.clear();
    set_load_failed();
    return false;
  }
  return decode();
}

const char* JpgJp2ImportableC::get_info() {
  static char s_acInfo[256];
  if (!m_bLoaded) return ERROR_INFO;
  const char* type = m_i32Components == 1 ? "ALPHA" : m_i32Components == 3 ? "RGB" : m_i32Components == 4 ? "RGBA" : "?";
  const uint64_t texture_bytes =
      uint64_t(get_texture_width()) * uint64_t(get_texture_height()) * uint64_t(m_i32Components);
  std::snprintf(s_acInfo, sizeof(s_acInfo), "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", type,
                static_cast<int>(get_width()), static_cast<int>(get_height()), 8 * m_i32Components,
                static_cast<double>(m_rStored.size()) / 1024.0, static_cast<double>(texture_bytes) / 1024.0,
                get_texture_width(), get_texture_height());
  return s_acInfo;
}

namespace PluginClass {
SimpleClassDescC<JpgImportableC> JPG_IMPORTER_DESC{JPG_IMPORTER_CLASS_INFO};
SimpleClassDescC<JpgJp2ImportableC> JPG_JP2_IMPORTER_DESC{JPG_JP2_IMPORTER_CLASS_INFO};
}  // namespace PluginClass
