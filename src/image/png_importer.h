#pragma once
// The two PNG importers. Both keep the PNG stream (without its signature)
// inside the project and decode it when loading:
//  - GlPngImportableC: glPNG settings, mode pipeline;
//  - PngImportableC ("PNG2"): no settings, plain pipeline.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/stored_image.h"
#include "plugin/class_desc.h"

class GlPngImportableC : public StoredImageC {
 public:
  GlPngImportableC();

  GlPngImportableC* create() const override { return new GlPngImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // Reads a PNG file from disk with the options' image settings, or the
  // importable's own when there are none.
  bool import_file(const char* path, const ImportOptionsC& options) override;
  // The stored stream behind the PNG signature that import dropped.
  bool get_file_content(std::vector<uint8_t>& bytes) const override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "PNG Image"; }
  const char* get_info() override;
  // Before fitting: the decoder's sizes, or those the settings chunk stored
  // when the bytes did not decode (an effect still places a quad that big).
  float get_width() const override { return static_cast<float>(std::max(0, m_i32PictureWidth)); }
  float get_height() const override { return static_cast<float>(std::max(0, m_i32PictureHeight)); }
  const ImageSettingsC* get_import_settings() const override { return &m_rSettings; }

  const ImageSettingsC& get_settings() const { return m_rSettings; }
  void set_settings(const ImageSettingsC& settings) { m_rSettings = settings; }
  int32_t get_color_type() const { return m_i32ColorType; }

 private:
  bool decode() override;

  ImageSettingsC m_rSettings;
  int32_t m_i32PaletteEntries = 0;
  int32_t m_i32ColorType = 0;
  int32_t m_i32StoredBytesPerPixel = 0;
  int32_t m_i32PictureWidth = 0;
  int32_t m_i32PictureHeight = 0;
};

class PngImportableC : public StoredImageC {
 public:
  PngImportableC() : StoredImageC(TexturePipelineE::PLAIN) {}

  PngImportableC* create() const override { return new PngImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // Reads a PNG file from disk; there are no settings.
  bool import_file(const char* path, const ImportOptionsC& options) override;
  // The stored stream behind the PNG signature that import dropped.
  bool get_file_content(std::vector<uint8_t>& bytes) const override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "PNG Image"; }
  const char* get_info() override;

  int32_t get_color_type() const { return m_i32ColorType; }
  int32_t get_components() const { return m_i32Components; }

 private:
  bool decode() override;

  int32_t m_i32ColorType = 0;
  int32_t m_i32Components = 0;
};

namespace PluginClass {
extern SimpleClassDescC<GlPngImportableC> GLPNG_IMPORTER_DESC;
extern SimpleClassDescC<PngImportableC> PNG_IMPORTER_DESC;
}  // namespace PluginClass
