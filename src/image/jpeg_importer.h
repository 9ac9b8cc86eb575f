#pragma once
// The two JPEG importers. Both keep the whole file inside the project and
// decode it when loading:
//  - JpgImportableC: glJPG settings (mipmap, transparency, stencil), JPEG
//    only, mode pipeline;
//  - JpgJp2ImportableC: no settings, JPEG, JP2 and J2K/JPC, plain pipeline.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/stored_image.h"
#include "plugin/class_desc.h"

class JpgImportableC : public StoredImageC {
 public:
  JpgImportableC() : StoredImageC(TexturePipelineE::MODE) {}

  JpgImportableC* create() const override { return new JpgImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // Reads a JPEG file from disk with the options' image settings (mipmap,
  // transparency and stencil are used), or the importable's own.
  bool import_file(const char* path, const ImportOptionsC& options) override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "JPG Image"; }
  const char* get_info() override;
  // Before fitting: the decoder's sizes, or those the settings chunk stored
  // when the bytes did not decode (an effect still places a quad that big).
  float get_width() const override { return static_cast<float>(std::max(0, m_i32PictureWidth)); }
  float get_height() const override { return static_cast<float>(std::max(0, m_i32PictureHeight)); }

  const ImageSettingsC* get_import_settings() const override { return &m_rSettings; }
  const ImageSettingsC& get_settings() const { return m_rSettings; }

 private:
  bool decode() override;

  ImageSettingsC m_rSettings;
  // Carried through load, copy and save; nothing reads them.
  int32_t m_i32Reserved1 = 0;
  int32_t m_i32Reserved2 = 0;
  int32_t m_i32PictureWidth = 0;
  int32_t m_i32PictureHeight = 0;
};

class JpgJp2ImportableC : public StoredImageC {
 public:
  JpgJp2ImportableC() : StoredImageC(TexturePipelineE::PLAIN) {}

  JpgJp2ImportableC* create() const override { return new JpgJp2ImportableC(); }
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // Reads a JPEG or JPEG-2000 file from disk; there are no settings.
  bool import_file(const char* path, const ImportOptionsC& options) override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "JPG Image"; }
  const char* get_info() override;

  int32_t get_components() const { return m_i32Components; }

 private:
  bool decode() override;

  int32_t m_i32Components = 0;
};

namespace PluginClass {
extern SimpleClassDescC<JpgImportableC> JPG_IMPORTER_DESC;
extern SimpleClassDescC<JpgJp2ImportableC> JPG_JP2_IMPORTER_DESC;
}  // namespace PluginClass
