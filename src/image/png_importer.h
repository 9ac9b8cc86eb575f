#pragma once
// The two PNG importers. Both keep the PNG stream (without its signature)
// inside the project and decode it when loading:
//  - GlPngImportableC: glPNG settings, mode pipeline;
//  - PngImportableC ("PNG2"): no settings, plain pipeline.
#include <cstdint>
#include <string>
#include <vector>

#include "image/image_importable.h"
#include "plugin/class_desc.h"

class GlPngImportableC : public ImageImportableC {
 public:
  GlPngImportableC();

  GlPngImportableC* create() const override { return new GlPngImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  const char* get_file_name() const override { return m_sFileName.c_str(); }
  // Reads a PNG file from disk; `settings` is an ImageSettingsC or null for
  // the importable's own settings.
  bool import_file(const char* path, void* settings) override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "PNG Image"; }
  const char* get_info() override;

  const ImageSettingsC& get_settings() const { return m_rSettings; }
  void set_settings(const ImageSettingsC& settings) { m_rSettings = settings; }
  int32_t get_color_type() const { return m_i32ColorType; }
  bool is_loaded() const { return m_bLoaded; }

 private:
  bool decode();

  ImageSettingsC m_rSettings;
  std::vector<uint8_t> m_rStored;
  int32_t m_i32PaletteEntries = 0;
  int32_t m_i32ColorType = 0;
  int32_t m_i32StoredBytesPerPixel = 0;
  int32_t m_i32PictureWidth = 0;
  int32_t m_i32PictureHeight = 0;
  std::string m_sFileName;
  bool m_bLoaded = false;
};

class PngImportableC : public ImageImportableC {
 public:
  PngImportableC() : ImageImportableC(TexturePipelineE::PLAIN) {}

  PngImportableC* create() const override { return new PngImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  const char* get_file_name() const override { return m_sFileName.c_str(); }
  // Reads a PNG file from disk; there are no settings.
  bool import_file(const char* path, void* settings) override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "PNG Image"; }
  const char* get_info() override;

  int32_t get_color_type() const { return m_i32ColorType; }
  int32_t get_components() const { return m_i32Components; }
  bool is_loaded() const { return m_bLoaded; }

 private:
  bool decode();

  std::vector<uint8_t> m_rStored;
  int32_t m_i32ColorType = 0;
  int32_t m_i32Components = 0;
  std::string m_sFileName;
  bool m_bLoaded = false;
};

namespace PluginClass {
extern SimpleClassDescC<GlPngImportableC> GLPNG_IMPORTER_DESC;
extern SimpleClassDescC<PngImportableC> PNG_IMPORTER_DESC;
}  // namespace PluginClass
