/*
 * Provides test helpers for image textures. TestImageC is an image importable that takes its
 * picture directly through give() or is marked failed through fail(), so texture uploads can be
 * driven without decoding a file. make_picture and flat_picture build raw pictures; read_level,
 * bound_texture and texture_parameter query whatever texture is bound to GL_TEXTURE_2D.
 * ImageGLTestC opens a window and makes its context current in SetUp, and every GL query here
 * depends on that.
 */
#pragma once
// An image importable for tests that takes pictures directly, and reading
// textures back from GL level by level.
#include <SDL_opengl.h>

#include <cstdint>
#include <vector>

#include "device/gl_test_support.h"
#include "image/image_importable.h"
#include "io/status.h"

inline const ClassKeyC TEST_IMAGE_ID{0x7e57f11e, 2};

class TestImageC : public ImageImportableC {
 public:
  // Settings are applied right after construction, before any picture is given, so give() already
  // sees the transparency, mipmap and orientation modes.
  explicit TestImageC(TexturePipelineE pipeline, const ImageSettingsC& settings = {}) : ImageImportableC(pipeline) {
    set_image_settings(settings);
  }
  // create() passes on only the pipeline; the image state of another object reaches the new one
  // through copy_from and copy_image_from.
  TestImageC* create() const override { return new TestImageC(get_pipeline()); }
  void copy_from(const EditObjectC* other) override { copy_image_from(*static_cast<const TestImageC*>(other)); }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  const char* get_file_name() const override { return "test.png"; }
  ClassKeyC get_class_id() const override { return TEST_IMAGE_ID; }
  const char* get_class_name() const override { return "Test Image"; }
  // The info text follows has_picture, so both a failed load and an empty picture report the error
  // string.
  const char* get_info() override { return has_picture() ? "picture" : "error loading file"; }

  // With the default 0 the importable settles the bit count itself: a 4-component picture given
  // this way reports 32.
  void give(RawImageC image, int bits_per_pixel = 0) { set_raw_image(std::move(image), bits_per_pixel); }
  void fail() { set_load_failed(); }
};

inline RawImageC make_picture(uint32_t width, uint32_t height, uint32_t components, std::vector<uint8_t> data) {
  RawImageC image = RawImageC::make(width, height, components);
  // The bytes replace the buffer from make() as they are, so their length must already be width
  // times height times components.
  image.m_rData = std::move(data);
  return image;
}

// A picture of one colour.
inline RawImageC flat_picture(uint32_t width, uint32_t height, std::vector<uint8_t> pixel) {
  // The pixel's length sets the component count. Bytes repeat by index modulo that length, so {40,
  // 80, 120} on 256 x 64 fills 49152 bytes in RGB order. The pixel must not be empty.
  RawImageC image = RawImageC::make(width, height, static_cast<uint32_t>(pixel.size()));
  for (size_t i = 0; i < image.m_rData.size(); ++i) {
    image.m_rData[i] = pixel[i % pixel.size()];
  }
  return image;
}

struct LevelC {
  int m_i32Width = 0;
  int m_i32Height = 0;
  std::vector<uint8_t> m_rRgba;  // as GL returns it, row 0 first
};

// One level of the texture bound to GL_TEXTURE_2D, as RGBA bytes.
inline LevelC read_level(int level) {
  LevelC out;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.m_i32Width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.m_i32Height);
  // A level GL never specified reports width 0, which leaves the vector empty; the tests use that
  // width to find the end of a mip chain.
  if (out.m_i32Width > 0 && out.m_i32Height > 0) {
    out.m_rRgba.resize(static_cast<size_t>(out.m_i32Width) * out.m_i32Height * 4);
    // Alignment 1 makes GL write rows tightly to match the buffer size. It is then set back to 4,
    // GL's initial value.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.m_rRgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
  }
  return out;
}

inline GLint bound_texture() {
  GLint name = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

inline GLint texture_parameter(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// A hidden window whose context stays current for the test.
class ImageGLTestC : public ::testing::Test {
 protected:
  void SetUp() override {
    // 64 x 48 is the area the magnification test covers with its orthographic projection.
    ASSERT_TRUE(open_window(m_rDevice, 64, 48, 64, 48));
    m_rDevice.activate();
  }
  OpenGLDeviceC m_rDevice;
};
