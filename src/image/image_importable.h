#pragma once
// Base of every image importable: holds the decoded picture and turns it into
// a GL texture at the first bind (loading has no GL context).
//
// Importers decode in load() and hand the picture over with set_raw_image():
// 8-bit samples, rows top row first, components 1 grey (or palette indices
// with the palette set), 2 grey+alpha, 3 RGB, 4 RGBA. The base does the rest:
// palette expansion and row order for both pipelines; grey to RGB, alpha
// stripping and orientation from the settings for the mode pipeline; fitting.
// The plain pipeline uploads 1 component as an alpha texture, so a plain PNG
// importer expands grey itself. A failed decode calls set_load_failed() instead;
// get_info() should then read "error loading file" (has_picture() is false).
//
// Copies (copy_image_from) share the picture and its texture: whichever
// binds first makes the texture for all of them, and the last one destroyed
// deletes it. A new picture (set_raw_image, set_load_failed) is the
// importable's own again.
#include <cstdint>
#include <memory>

#include "image/raw_image.h"
#include "image/texture_pipeline.h"
#include "image/texture_source.h"
#include "plugin/builtin_class_info.h"
#include "plugin/imported_file.h"

class DeviceDriverC;

// The effect class placed for an image (X-Image).
inline const ClassKeyC& IMAGE_DEFAULT_EFFECT_ID = XIMAGE_EFFECT_CLASS_ID;

enum class TexturePipelineE {
  MODE,   // own fitting, transparency and mipmaps; pixels freed after upload
  PLAIN,  // uploaded as decoded, driver mipmaps; pixels kept
};

class ImageImportableC : public ImportableC, public TextureSourceC {
 public:
  ~ImageImportableC() override;

  // Importable operations every image answers the same way.
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_IMAGE_DATA); }
  void update(int file_time, DeviceListC* devices, TimeBaseC* time_base) override;
  int get_duration(TimeBaseC* time_base) override;
  float get_start_label(TimeBaseC* time_base) override;
  float get_end_label(TimeBaseC* time_base) override;
  ClassKeyC get_default_effect() const override { return IMAGE_DEFAULT_EFFECT_ID; }

  // Image operations, in slot order.
  float get_width() const override;  // before fitting
  float get_height() const override;
  virtual int get_texture_width() const;
  virtual int get_texture_height() const;
  virtual int get_data_width() const;
  virtual int get_bits_per_pixel() const;
  // Raw pixels; null once the mode pipeline made its texture.
  virtual const uint8_t* get_data() const;
  // Binds the texture to GL_TEXTURE_2D, creating it first; nothing for a
  // null device or one that is not the OpenGL device.
  void bind_texture(DeviceDriverC* device, uint32_t flags) override;
  // Plain pipeline: binds (created = false) or creates (created = true).
  virtual uint32_t prepare_texture(int unused, bool& created);
  // Plain pipeline: deletes the texture, keeps the pixels.
  virtual void release_texture(int unused);

  // The image settings import_file takes, as the importer holds them; null
  // for importers without settings.
  virtual const ImageSettingsC* get_import_settings() const { return nullptr; }

  // Bytes behind get_data() (0 once they are gone).
  size_t get_data_size() const { return m_pPicture->m_rImage.m_rData.size(); }
  TexturePipelineE get_pipeline() const { return m_ePipeline; }
  const ImageSettingsC& get_image_settings() const { return m_rSettings; }
  bool has_picture() const override { return m_bHasPicture; }
  uint32_t get_texture_name() const { return m_pPicture->m_ui32Texture; }

 protected:
  explicit ImageImportableC(TexturePipelineE pipeline) : m_ePipeline(pipeline) {}
  ImageImportableC(const ImageImportableC&) = delete;
  ImageImportableC& operator=(const ImageImportableC&) = delete;

  // Set before set_raw_image (mode pipeline).
  void set_image_settings(const ImageSettingsC& settings) { m_rSettings = settings; }
  // Takes a decoded picture (see above). bits_per_pixel is what
  // get_bits_per_pixel answers in the mode pipeline (0 included: a palette
  // of fewer than 8 bits stores no whole byte per pixel); the plain pipeline
  // answers 8 x components.
  void set_raw_image(RawImageC&& image, int bits_per_pixel);
  // Decode failed: no picture, binds leave an empty texture unmade.
  void set_load_failed();
  // Deletes the GL texture (context current), for every copy sharing it;
  // the pixels stay if still held.
  void delete_texture();
  // For copy_from of an importer: settings and picture state, sharing the
  // other's picture and texture.
  void copy_image_from(const ImageImportableC& other);

 private:
  // The fitted picture and the texture made from it; the texture is deleted
  // with the last importable holding it.
  struct PictureC {
    ~PictureC();
    void delete_texture();

    RawImageC m_rImage;
    uint32_t m_ui32Texture = 0;
    uint32_t m_ui32TextureWidth = 0;
    uint32_t m_ui32TextureHeight = 0;
  };

  void create_texture();

  TexturePipelineE m_ePipeline;
  ImageSettingsC m_rSettings;
  std::shared_ptr<PictureC> m_pPicture = std::make_shared<PictureC>();
  bool m_bHasPicture = false;
  uint32_t m_ui32PictureWidth = 0;
  uint32_t m_ui32PictureHeight = 0;
  int32_t m_i32BitsPerPixel = 0;
};
