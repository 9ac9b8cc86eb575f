/*
 * An image source for the timeline that keeps its decoded pixels and the GL texture built from
 * them in one shared PictureC, so copies made with copy_image_from share one texture.
 * set_raw_image() normalizes and resamples the pixels for one of two pipelines. The texture is
 * made only when the image is bound or prepared with a GL context current, and the mode pipeline
 * then frees its pixels. The largest texture size is learned on the first build and used by later
 * decoding.
 */
#include "image/image_importable.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <utility>

#include "device/device_driver.h"
#include "image/load_timing.h"
#include "platform/clock.h"
#include "timeline/device_list.h"

namespace {

// GL_MAX_TEXTURE_SIZE once a texture was built with a context current; 0
// before. Decoding fits to powers of two without a cap until then, and the
// first texture build clamps to the real limit.
uint32_t s_ui32MaxTextureSize = 0;

// The cap used before the real limit is known: 8388608 texels per side.
constexpr uint32_t UNCAPPED_SIZE = 1u << 23;

uint32_t known_max_texture_size() { return s_ui32MaxTextureSize ? s_ui32MaxTextureSize : UNCAPPED_SIZE; }

}  // namespace

// Deleting the texture is a GL call, so the last owner must be destroyed with a context current.
ImageImportableC::PictureC::~PictureC() { delete_texture(); }

void ImageImportableC::PictureC::delete_texture() {
  if (m_ui32Texture != 0) {
    // Zeroed after deletion, so a second call does nothing.
    const GLuint name = m_ui32Texture;
    glDeleteTextures(1, &name);
    m_ui32Texture = 0;
  }
}

// The picture and its texture go with the last copy holding them.
ImageImportableC::~ImageImportableC() = default;

void ImageImportableC::initialize(int reason, DeviceListC* devices, TimeBaseC*) {
  // The editor's device reset (reason 2 with the device tagged 2) drops the
  // texture; the player initialises with reason 1 only.
  if (reason != 2 || !devices) return;
  const DeviceDriverC* device = devices->find_by_class(OPENGL_DEVICE_CLASS_ID);
  if (device && device->get_tag() == 2) delete_texture();
}

void ImageImportableC::update(int, DeviceListC*, TimeBaseC*) {}

int ImageImportableC::get_duration(TimeBaseC*) { return -1; }

float ImageImportableC::get_start_label(TimeBaseC*) { return 0.0f; }

float ImageImportableC::get_end_label(TimeBaseC*) { return 0.0f; }

float ImageImportableC::get_width() const { return static_cast<float>(m_ui32PictureWidth); }

float ImageImportableC::get_height() const { return static_cast<float>(m_ui32PictureHeight); }

int ImageImportableC::get_texture_width() const { return static_cast<int>(m_pPicture->m_ui32TextureWidth); }

int ImageImportableC::get_texture_height() const { return static_cast<int>(m_pPicture->m_ui32TextureHeight); }

// The texture width, which the stored pixels also have after resampling.
int ImageImportableC::get_data_width() const { return static_cast<int>(m_pPicture->m_ui32TextureWidth); }

int ImageImportableC::get_bits_per_pixel() const { return m_i32BitsPerPixel; }

const uint8_t* ImageImportableC::get_data() const {
  const RawImageC& image = m_pPicture->m_rImage;
  // Null after a failed load, or once the mode pipeline has cleared its pixels after upload.
  return image.is_empty() ? nullptr : image.m_rData.data();
}

void ImageImportableC::bind_texture(DeviceDriverC* device, uint32_t flags) {
  // Only an OpenGL device binds; null and other devices leave the GL state alone.
  if (device == nullptr || !(device->get_class_id() == OPENGL_DEVICE_CLASS_ID)) {
    return;
  }
  if (m_pPicture->m_ui32Texture == 0) {
    if (!m_bHasPicture) {
      return;
    }
    // create_texture() binds the new texture itself, so only an existing one needs glBindTexture
    // here.
    create_texture();
  } else {
    glBindTexture(GL_TEXTURE_2D, m_pPicture->m_ui32Texture);
  }
  apply_bind_flags(flags);
}

// created tells the caller whether this call built the texture; 0 is returned when no picture was
// loaded.
uint32_t ImageImportableC::prepare_texture(int, bool& created) {
  created = false;
  const uint32_t texture = m_pPicture->m_ui32Texture;
  if (texture != 0) {
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture;
  }
  if (!m_bHasPicture) {
    return 0;
  }
  create_texture();
  created = true;
  return m_pPicture->m_ui32Texture;
}

void ImageImportableC::release_texture(int) {
  // The mode pipeline no longer has the pixels to build it again.
  if (m_ePipeline == TexturePipelineE::PLAIN) {
    delete_texture();
  }
}

void ImageImportableC::set_raw_image(RawImageC&& image, int bits_per_pixel) {
  // Empty or zero-sized images count as a failed load.
  if (image.is_empty() || image.m_ui32Width == 0 || image.m_ui32Height == 0) {
    set_load_failed();
    return;
  }
  // A fresh PictureC, so copies that shared the old one keep their picture and texture.
  m_pPicture = std::make_shared<PictureC>();
  RawImageC& picture = m_pPicture->m_rImage;
  picture = std::move(image);
  m_bHasPicture = true;
  m_ui32PictureWidth = picture.m_ui32Width;
  m_ui32PictureHeight = picture.m_ui32Height;
  if (m_ePipeline == TexturePipelineE::MODE) {
    normalize_for_mode(picture, m_rSettings);
    const uint32_t max_size = known_max_texture_size();
    // Sized against the limit known so far, or the uncapped value before any texture was built;
    // create_texture() fits again to the real limit.
    resample_nearest(picture, fit_mode(picture.m_ui32Width, max_size), fit_mode(picture.m_ui32Height, max_size));
    m_i32BitsPerPixel = bits_per_pixel;
  } else {
    normalize_for_plain(picture);
    resample_bilinear(picture, fit_plain(picture.m_ui32Width), fit_plain(picture.m_ui32Height));
    // 8 bits per component, so an image with 4 components reports 32.
    m_i32BitsPerPixel = static_cast<int32_t>(8 * picture.m_ui32Components);
  }
  m_pPicture->m_ui32TextureWidth = picture.m_ui32Width;
  m_pPicture->m_ui32TextureHeight = picture.m_ui32Height;
}

void ImageImportableC::set_load_failed() {
  // A new empty picture, so the texture that other copies share is left untouched.
  m_pPicture = std::make_shared<PictureC>();
  m_bHasPicture = false;
  m_ui32PictureWidth = m_ui32PictureHeight = 0;
  m_i32BitsPerPixel = 0;
}

void ImageImportableC::delete_texture() { m_pPicture->delete_texture(); }

void ImageImportableC::copy_image_from(const ImageImportableC& other) {
  m_rSettings = other.m_rSettings;
  // Shares the picture, so both objects use one texture and one set of pixels.
  m_pPicture = other.m_pPicture;
  m_bHasPicture = other.m_bHasPicture;
  m_ui32PictureWidth = other.m_ui32PictureWidth;
  m_ui32PictureHeight = other.m_ui32PictureHeight;
  m_i32BitsPerPixel = other.m_i32BitsPerPixel;
}

void ImageImportableC::create_texture() {
  PictureC& picture = *m_pPicture;
  RawImageC& image = picture.m_rImage;
  GLuint name = 0;
  glGenTextures(1, &name);
  picture.m_ui32Texture = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The limit is only known here, with the context current.
  s_ui32MaxTextureSize = query_max_texture_size();
  if (image.is_empty()) {
    return;  // mode pipeline after its pixels went: an empty texture
  }
  const int64_t start = monotonic_ns();
  if (m_ePipeline == TexturePipelineE::MODE) {
    const uint32_t width = fit_mode(image.m_ui32Width, s_ui32MaxTextureSize);
    const uint32_t height = fit_mode(image.m_ui32Height, s_ui32MaxTextureSize);
    resample_nearest(image, width, height);
    picture.m_ui32TextureWidth = width;
    picture.m_ui32TextureHeight = height;
    upload_mode(image, m_rSettings);
    image.clear();  // the picture now lives only in the texture
    // Counted as 4 bytes per texel: a 512×256 texture records 524288 bytes.
    add_picture_upload(monotonic_ns() - start, int64_t{width} * height * 4);
  } else {
    // Each side is only reduced to the limit, so smaller images keep their size.
    const uint32_t width = std::min(image.m_ui32Width, s_ui32MaxTextureSize);
    const uint32_t height = std::min(image.m_ui32Height, s_ui32MaxTextureSize);
    resample_bilinear(image, width, height);
    picture.m_ui32TextureWidth = width;
    picture.m_ui32TextureHeight = height;
    upload_plain(image);
    add_picture_upload(monotonic_ns() - start, int64_t{width} * height * image.m_ui32Components);
  }
}
