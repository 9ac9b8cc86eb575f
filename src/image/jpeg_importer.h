#pragma once
// The two JPEG importers. Both keep the whole file inside the project and
// decode it when loading:
//  - JpgImportableC: glJPG settings (mipmap, transparency, stencil), JPEG
//    only, mode pipeline;
//  - JpgJp2ImportableC: no settings, JPEG, JP2 and J2K/JPC, plain pipeline.
#include <cstdint>
#include <string>
#include <vector>

#include "image/image_importable.h"
#include "plugin/class_desc.h"

class JpgImportableC : public ImageImportableC {
 public:
  JpgImportableC() : ImageImportableC(TexturePipelineE::MODE) {}

  JpgImportableC* create() const override { return new JpgImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  const char* get_file_name() const override { return m_sFileName.c_str(); }
  // Reads a JPEG file from disk; `settings` is an ImageSettingsC (mipmap,
  // transparency and stencil are used) or null for the importable's own.
  bool import_file(const char* path, void* settings) override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "JPG Image"; }
  const char* get_info() override;

  const ImageSettingsC& get_settings() const { return m_rSettings; }
  bool is_loaded() const { return m_bLoaded; }

 private:
  bool decode();

  ImageSettingsC m_rSettings;
  std::vector<uint8_t> m_rStored;
  // Carried through load, copy and save; nothing reads them.
  int32_t m_i32Reserved1 = 0;
  int32_t m_i32Reserved2 = 0;
  int32_t m_i32PictureWidth = 0;
  int32_t m_i32PictureHeight = 0;
  std::string m_sFileName;
  bool m_bLoaded = false;
};

class JpgJp2ImportableC : public ImageImportableC {
 public:
  JpgJp2ImportableC() : ImageImportableC(TexturePipelineE::PLAIN) {}

  JpgJp2ImportableC* create() const override { return new JpgJp2ImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  const char* get_file_name() const override { return m_sFileName.c_str(); }
  // Reads a JPEG or JPEG-2000 file from disk; there are no settings.
  bool import_file(const char* path, void* settings) override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "JPG Image"; }
  const char* get_info() override;

  int32_t get_components() const { return m_i32Components; }
  bool is_loaded() const { return m_bLoaded; }

 private:
  bool decode();

  std::vector<uint8_t> m_rStored;
  int32_t m_i32Components = 0;
  std::string m_sFileName;
  bool m_bLoaded = false;
};

namespace PluginClass {
extern SimpleClassDescC<JpgImportableC> JPG_IMPORTER_DESC;
extern SimpleClassDescC<JpgJp2ImportableC> JPG_JP2_IMPORTER_DESC;
}  // namespace PluginClass
