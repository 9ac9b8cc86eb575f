// Image textures for real under Mesa: what is uploaded, read back level by
// level, and when textures are made, bound and dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_gl_support.h"
#include "support/null_device.h"
#include "timeline/device_list.h"
#include "image/png_importer.h"

namespace {

using ImageTexture = ImageGLTestC;

// Stencil red and blue are 255 and green keeps its default; the stencil case shows the pixel 255,
// 0, 255 keyed to alpha 0. File order uploads rows as given, so the read-back bytes follow the
// input bytes.
ImageSettingsC mode_settings(int32_t transparency, int32_t mipmap = MIPMAP_NONE) {
  ImageSettingsC settings;
  settings.m_i32TransparencyMode = transparency;
  settings.m_i32MipmapMode = mipmap;
  settings.m_ui8StencilRed = 255;
  settings.m_ui8StencilBlue = 255;
  settings.m_i32Orientation = ORIENTATION_FILE_ORDER;
  return settings;
}

struct UploadCaseC {
  const char* m_sName;
  int32_t m_i32Transparency;
  uint32_t m_ui32Components;
  std::vector<uint8_t> m_rIn;     // 2 x 1
  std::vector<uint8_t> m_rRgba;   // level 0 read back
};

TEST_F(ImageTexture, TransparencyModesUpload) {
  const std::vector<uint8_t> rgb = {255, 0, 255, 100, 50, 20};
  const std::vector<uint8_t> rgba = {255, 0, 255, 9, 100, 50, 20, 77};
  // Each case is a 2 x 1 picture with the two RGBA texels expected back. The blend alphas match
  // the channel sum divided by the mode number and capped at 255: 100+50+20 gives 170 for blend1,
  // and for blend3 510/3 gives 170 and 170/3 gives 56. A single grey byte is copied into R, G and
  // B; a second byte becomes alpha.
  const UploadCaseC cases[] = {
      {"solid", TRANSPARENCY_SOLID, 3, rgb, {255, 0, 255, 255, 100, 50, 20, 255}},
      {"alpha of RGB", TRANSPARENCY_ALPHA, 3, rgb, {255, 0, 255, 255, 100, 50, 20, 255}},
      {"alpha of RGBA", TRANSPARENCY_ALPHA, 4, rgba, {255, 0, 255, 9, 100, 50, 20, 77}},
      {"stencil", TRANSPARENCY_STENCIL, 3, rgb, {255, 0, 255, 0, 100, 50, 20, 255}},
      // Importers drop a file's alpha while decoding when the mode says so;
      // what still has alpha here uploads as it is.
      {"RGBA kept under stencil", TRANSPARENCY_STENCIL, 4, rgba, {255, 0, 255, 9, 100, 50, 20, 77}},
      {"blend1", 1, 3, rgb, {255, 0, 255, 255, 100, 50, 20, 170}},
      {"blend3", 3, 3, rgb, {255, 0, 255, 170, 100, 50, 20, 56}},
      {"grey+alpha as alpha", TRANSPARENCY_ALPHA, 2, {10, 1, 200, 2}, {10, 10, 10, 1, 200, 200, 200, 2}},
      {"grey as alpha", TRANSPARENCY_ALPHA, 1, {10, 200}, {10, 10, 10, 255, 200, 200, 200, 255}},
  };
  for (const UploadCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    TestImageC image(TexturePipelineE::MODE, mode_settings(c.m_i32Transparency));
    image.give(make_picture(2, 1, c.m_ui32Components, c.m_rIn));
    image.bind_texture(&m_rDevice, 0);
    const LevelC level = read_level(0);
    EXPECT_EQ(level.m_i32Width, 2);
    EXPECT_EQ(level.m_i32Height, 1);
    EXPECT_EQ(level.m_rRgba, c.m_rRgba);
    // MIPMAP_NONE builds no chain, so level 1 does not exist.
    EXPECT_EQ(read_level(1).m_i32Width, 0);
  }
}

TEST_F(ImageTexture, OrientationPutsTheBottomRowFirst) {
  const std::vector<uint8_t> red_over_green = {255, 0, 0, 0, 255, 0};  // 1 x 2, top row first
  ImageSettingsC settings = mode_settings(TRANSPARENCY_SOLID);
  settings.m_i32Orientation = ORIENTATION_BOTTOM_UP;
  TestImageC bottom_up(TexturePipelineE::MODE, settings);
  bottom_up.give(make_picture(1, 2, 3, red_over_green));
  bottom_up.bind_texture(&m_rDevice, 0);
  // Bottom-up orientation puts the file's last row, green, into GL row 0.
  EXPECT_EQ(read_level(0).m_rRgba, (std::vector<uint8_t>{0, 255, 0, 255, 255, 0, 0, 255}));

  TestImageC plain(TexturePipelineE::PLAIN);
  plain.give(make_picture(1, 2, 3, red_over_green));
  plain.bind_texture(&m_rDevice, 0);
  // The plain pipeline flips rows without any settings, so it gives the same bottom-first order.
  EXPECT_EQ(read_level(0).m_rRgba, (std::vector<uint8_t>{0, 255, 0, 255, 255, 0, 0, 255}));
}

TEST_F(ImageTexture, BoxAndPickMipmapsLevelByLevel) {
  // 4 x 2 grey, file order: rows {0, 40, 80, 120} and {40, 80, 120, 160}.
  const std::vector<uint8_t> grey = {0, 40, 80, 120, 40, 80, 120, 160};
  struct {
    int32_t m_i32Mipmap;
    std::vector<uint8_t> m_rLevel1;  // 2 x 1
    uint8_t m_ui8Level2;             // 1 x 1
  } cases[] = {{MIPMAP_BOX, {40, 120}, 80}, {MIPMAP_PICK, {0, 80}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_i32Mipmap);
    TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_SOLID, c.m_i32Mipmap));
    image.give(make_picture(4, 2, 1, grey));
    image.bind_texture(&m_rDevice, 0);
    const LevelC level1 = read_level(1);
    ASSERT_EQ(level1.m_i32Width, 2);
    ASSERT_EQ(level1.m_i32Height, 1);
    // Offsets 0 and 4 hold the red bytes of the two texels; grey is copied into red.
    EXPECT_EQ(level1.m_rRgba[0], c.m_rLevel1[0]);
    EXPECT_EQ(level1.m_rRgba[4], c.m_rLevel1[1]);
    const LevelC level2 = read_level(2);
    ASSERT_EQ(level2.m_i32Width, 1);
    ASSERT_EQ(level2.m_i32Height, 1);
    EXPECT_EQ(level2.m_rRgba, (std::vector<uint8_t>{c.m_ui8Level2, c.m_ui8Level2, c.m_ui8Level2, 255}));
    // The chain stops at 1 x 1, so a fourth level never exists.
    EXPECT_EQ(read_level(3).m_i32Width, 0);
  }
}

TEST_F(ImageTexture, BoxMipmapsOf256By64ReachOneByOne) {
  TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_BLEND1, MIPMAP_BOX));
  image.give(flat_picture(256, 64, {40, 80, 120}));
  image.bind_texture(&m_rDevice, 0);
  // Both sides halve until the height reaches 1; after that only the width halves: 4 x 1, 2 x 1, 1
  // x 1. That makes nine levels.
  const int sizes[][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    const LevelC level = read_level(n);
    EXPECT_EQ(level.m_i32Width, sizes[n][0]);
    EXPECT_EQ(level.m_i32Height, sizes[n][1]);
    // A flat picture keeps its colour and blend alpha (240) on every level.
    EXPECT_EQ(std::vector<uint8_t>(level.m_rRgba.begin(), level.m_rRgba.begin() + 4),
              (std::vector<uint8_t>{40, 80, 120, 240}));
  }
  EXPECT_EQ(read_level(9).m_i32Width, 0);
}

TEST_F(ImageTexture, MipmapsOfASingleRow) {
  // Levels wider than a quarter of the picture: 256 x 1 halves to 128 x 1.
  TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_SOLID, MIPMAP_BOX));
  image.give(flat_picture(256, 1, {9, 99, 199}));
  image.bind_texture(&m_rDevice, 0);
  for (int n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const LevelC level = read_level(n);
    EXPECT_EQ(level.m_i32Width, 256 >> n);
    EXPECT_EQ(level.m_i32Height, 1);
    // size-3 is the green byte of the last texel, so every level, the narrowest included, keeps
    // 99.
    EXPECT_EQ(level.m_rRgba[level.m_rRgba.size() - 3], 99);
  }
}

struct FlagCaseC {
  uint32_t m_ui32Flags;
  GLint m_i32Filter;
  GLint m_i32Wrap;
};

TEST_F(ImageTexture, BindFlagsSetFiltersAndWrapOnEveryBind) {
  // All cases bind one image in turn, so each bind has to set both filters and both wraps again.
  // The TEXTURE_CLAMP case comes after a clamped linear bind and must drop back to GL_NEAREST.
  const FlagCaseC cases[] = {
      {0, GL_NEAREST, GL_REPEAT},
      {TEXTURE_CLAMP | TEXTURE_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {TEXTURE_CLAMP, GL_NEAREST, GL_CLAMP_TO_EDGE},
      {TEXTURE_LINEAR, GL_LINEAR, GL_REPEAT},
      {0x0F, GL_NEAREST, GL_REPEAT},
  };
  for (TexturePipelineE pipeline : {TexturePipelineE::MODE, TexturePipelineE::PLAIN}) {
    TestImageC image(pipeline, mode_settings(TRANSPARENCY_SOLID, MIPMAP_BOX));
    image.give(flat_picture(4, 4, {1, 2, 3}));
    for (const FlagCaseC& c : cases) {
      SCOPED_TRACE(c.m_ui32Flags);
      image.bind_texture(&m_rDevice, c.m_ui32Flags);
      EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), c.m_i32Filter);
      EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), c.m_i32Filter);
      EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), c.m_i32Wrap);
      EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), c.m_i32Wrap);
    }
  }
}

// A 2 x 2 picture stretched over the whole 64 x 48 window: with clamped
// coordinates and linear filtering each corner block of 16 x 12 pixels shows
// its texel's colour right up to the window's border, with nothing of a
// border colour blended in.
TEST_F(ImageTexture, ClampedPictureKeepsItsEdgeColourWhenMagnified) {
  // Row 0 is the bottom, so red fills the bottom-left corner of the window.
  const RgbC texels[2][2] = {{RED, GREEN}, {BLUE, WHITE}};  // [row from the bottom][column]
  for (TexturePipelineE pipeline : {TexturePipelineE::MODE, TexturePipelineE::PLAIN}) {
    SCOPED_TRACE(pipeline == TexturePipelineE::MODE ? "mode" : "plain");
    // The plain pipeline puts its rows bottom up: give the top row first.
    const bool top_first = pipeline == TexturePipelineE::PLAIN;
    std::vector<uint8_t> rgb;
    // Under the mode pipeline with file order, the first row given lands at t = 0. For plain,
    // texels[1] goes first so that the flip brings row 0 to the bottom.
    for (int row = 0; row < 2; ++row) {
      for (const RgbC& c : texels[top_first ? 1 - row : row]) {
        rgb.insert(rgb.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)});
      }
    }
    TestImageC image(pipeline, mode_settings(TRANSPARENCY_SOLID));
    image.give(make_picture(2, 2, 3, rgb));

    // An orthographic projection in window pixels lets the quad cover the 64 x 48 window exactly.
    glViewport(0, 0, 64, 48);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 48, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    image.bind_texture(&m_rDevice, TEXTURE_CLAMP | TEXTURE_LINEAR);
    glEnable(GL_TEXTURE_2D);
    // White leaves the texel colours unchanged under GL's default modulate texture environment.
    glColor3ub(255, 255, 255);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(64, 0);
    glTexCoord2f(1, 1);
    glVertex2f(64, 48);
    glTexCoord2f(0, 1);
    glVertex2f(0, 48);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    const FrameC frame = read_frame(m_rDevice);
    ASSERT_EQ(frame.m_i32Width, 64);
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 2; ++column) {
        // Each texel spans 32 x 24 pixels, with centres at x 16 and 48 and y 12 and 36. Linear
        // filtering blends only between centres, and clamping holds the edge texel outward, so the
        // blocks from 0 to 16 and from 48 to 64 (rows 0 to 12 and 36 to 48) are pure.
        for (int y = row * 36; y < row * 36 + 12; ++y) {
          EXPECT_TRUE(row_is(frame, y, column * 48, column * 48 + 16, texels[row][column]));
        }
      }
    }
  }
}

TEST_F(ImageTexture, ModeTextureIsMadeAtFirstBindAndThePixelsFreed) {
  TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_SOLID));
  image.give(flat_picture(3, 5, {7, 8, 9}), 24);
  EXPECT_EQ(image.get_texture_name(), 0u);
  ASSERT_NE(image.get_data(), nullptr);
  EXPECT_EQ(image.get_data()[0], 7);
  // Texture sides round up to powers of two, so 3 x 5 becomes 4 x 8. get_width and get_height
  // still report the picture's own 3 and 5.
  EXPECT_EQ(image.get_texture_width(), 4);
  EXPECT_EQ(image.get_texture_height(), 8);
  EXPECT_EQ(image.get_data_width(), 4);
  EXPECT_EQ(image.get_bits_per_pixel(), 24);

  image.bind_texture(&m_rDevice, 0);
  const uint32_t name = image.get_texture_name();
  ASSERT_NE(name, 0u);
  EXPECT_EQ(bound_texture(), static_cast<GLint>(name));
  // Once uploaded, the mode pipeline frees its pixels.
  EXPECT_EQ(image.get_data(), nullptr);
  EXPECT_FLOAT_EQ(image.get_width(), 3.0f);
  EXPECT_FLOAT_EQ(image.get_height(), 5.0f);

  // Later binds bind the same texture again.
  glBindTexture(GL_TEXTURE_2D, 0);
  image.bind_texture(&m_rDevice, 0);
  EXPECT_EQ(image.get_texture_name(), name);
  EXPECT_EQ(bound_texture(), static_cast<GLint>(name));
  EXPECT_EQ(read_level(0).m_rRgba[0], 7);

  // The mode pipeline cannot rebuild, so release keeps its texture.
  image.release_texture(0);
  EXPECT_EQ(image.get_texture_name(), name);
}

// A copy takes the source's texture and shares its stored bytes and its
// picture. Made after the first bind it shows the picture although the mode
// pipeline freed the pixels, and it keeps doing so when the source is gone.
TEST_F(ImageTexture, CopiesShareTheTextureTheStoredBytesAndThePicture) {
  const std::string path = std::string(KALINDRO_TEST_DATA_DIR) + "/png/basn2c08.png";
  PngImportableC plain;
  ASSERT_TRUE(plain.import_file(path.c_str(), {}));
  PngImportableC plain_copy;
  // Without GL, a copy already shares the decoded pixels and stored bytes by pointer.
  plain_copy.copy_from(&plain);
  ASSERT_NE(plain.get_data(), nullptr);
  EXPECT_EQ(plain_copy.get_data(), plain.get_data());
  EXPECT_EQ(plain_copy.get_stored().data(), plain.get_stored().data());

  GlPngImportableC copy;
  LevelC shown;
  uint32_t name = 0;
  {
    GlPngImportableC source;
    ASSERT_TRUE(source.import_file(path.c_str(), {}));
    source.bind_texture(&m_rDevice, 0);
    name = source.get_texture_name();
    ASSERT_NE(name, 0u);
    shown = read_level(0);
    ASSERT_EQ(shown.m_i32Width, 32);
    copy.copy_from(&source);
    EXPECT_EQ(copy.get_texture_name(), name);
    EXPECT_EQ(copy.get_stored().data(), source.get_stored().data());
  }
  // Unbinding first means the check proves that the copy's bind is what restores the name.
  glBindTexture(GL_TEXTURE_2D, 0);
  copy.bind_texture(&m_rDevice, 0);
  EXPECT_EQ(bound_texture(), static_cast<GLint>(name));
  EXPECT_EQ(read_level(0).m_rRgba, shown.m_rRgba);
  EXPECT_EQ(copy.get_width(), 32.0f);
}

TEST_F(ImageTexture, PlainReleaseThenBindMakesTheTextureAgain) {
  TestImageC image(TexturePipelineE::PLAIN);
  image.give(flat_picture(4, 2, {10, 20, 30, 40}));
  EXPECT_EQ(image.get_bits_per_pixel(), 32);
  bool created = false;
  // prepare_texture reports through created whether this call made the texture: true the first
  // time, false when the same name is returned.
  const uint32_t first = image.prepare_texture(0, created);
  EXPECT_TRUE(created);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(image.prepare_texture(0, created), first);
  EXPECT_FALSE(created);
  ASSERT_NE(image.get_data(), nullptr);  // the plain pipeline keeps its pixels

  image.release_texture(0);
  EXPECT_EQ(image.get_texture_name(), 0u);
  // Plain release deletes the GL texture itself, and the kept pixels let the next bind upload
  // again. All eight texels read back 10, 20, 30, 40, with alpha kept.
  EXPECT_FALSE(glIsTexture(first));
  ASSERT_NE(image.get_data(), nullptr);

  image.bind_texture(&m_rDevice, 0);
  ASSERT_NE(image.get_texture_name(), 0u);
  EXPECT_EQ(read_level(0).m_rRgba, (std::vector<uint8_t>{10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30,
                                                         40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20,
                                                         30, 40}));
}

TEST_F(ImageTexture, PlainUploadWithDriverMipmaps) {
  // 3 x 1 RGB fits to 4 x 1 by the bilinear step 2 << 16 / 3.
  TestImageC image(TexturePipelineE::PLAIN);
  image.give(make_picture(3, 1, 3, {0, 0, 0, 90, 90, 90, 180, 180, 180}));
  EXPECT_EQ(image.get_texture_width(), 4);
  EXPECT_EQ(image.get_texture_height(), 1);
  image.bind_texture(&m_rDevice, 0);
  const LevelC level0 = read_level(0);
  ASSERT_EQ(level0.m_i32Width, 4);
  // The step is 131072/3 = 43690 in 16.16 fixed point, so samples fall at 0, 0.667, 1.333 and 2.0
  // texels. Interpolating and truncating gives 0, 90 times 43690/65536 = 59, 119 and 179.
  EXPECT_EQ(level0.m_rRgba, (std::vector<uint8_t>{0, 0, 0, 255, 59, 59, 59, 255, 119, 119, 119, 255, 179, 179, 179,
                                                  255}));
  // The driver built the chain down to 1 x 1.
  EXPECT_EQ(read_level(1).m_i32Width, 2);
  EXPECT_EQ(read_level(2).m_i32Width, 1);
  // The plain pipeline leaves mipmaps to GL_GENERATE_MIPMAP instead of building levels itself.
  EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_TRUE);
}

TEST_F(ImageTexture, PlainComponentsChooseTheFormat) {
  TestImageC alpha(TexturePipelineE::PLAIN);
  alpha.give(make_picture(2, 1, 1, {30, 200}));
  alpha.bind_texture(&m_rDevice, 0);
  const LevelC level = read_level(0);
  ASSERT_EQ(level.m_i32Width, 2);
  // One component uploads as alpha, so the bytes land in the alpha slots.
  EXPECT_EQ(level.m_rRgba[3], 30);
  EXPECT_EQ(level.m_rRgba[7], 200);

  TestImageC two(TexturePipelineE::PLAIN);
  two.give(make_picture(2, 1, 2, {30, 200, 1, 2}));
  two.bind_texture(&m_rDevice, 0);
  EXPECT_NE(two.get_texture_name(), 0u);
  // With two components a texture name is still made, but no level 0 image is specified.
  EXPECT_EQ(read_level(0).m_i32Width, 0);  // no image for two components
}

TEST_F(ImageTexture, NullOrOtherDeviceLeavesEverythingAlone) {
  TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_SOLID));
  image.give(flat_picture(2, 2, {1, 2, 3}));
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

  // A null pointer and two NullDeviceC drivers with different class keys must all leave the image
  // unbound with its pixels kept. They must also leave the texture another caller bound, and its
  // filter, untouched.
  NullDeviceC not_gl(ClassKeyC(0, 10001));
  NullDeviceC same_family_other_word(ClassKeyC(1, 10000));
  for (DeviceDriverC* device : {static_cast<DeviceDriverC*>(nullptr), static_cast<DeviceDriverC*>(&not_gl),
                                static_cast<DeviceDriverC*>(&same_family_other_word)}) {
    image.bind_texture(device, 0);
    EXPECT_EQ(image.get_texture_name(), 0u);
    EXPECT_NE(image.get_data(), nullptr);
    EXPECT_EQ(bound_texture(), static_cast<GLint>(other));
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  }
  glDeleteTextures(1, &other);
}

TEST_F(ImageTexture, FailedLoadBindsNothing) {
  TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_SOLID));
  image.give(flat_picture(2, 2, {1, 2, 3}));
  // fail() after give() drops the picture, so has_picture is false, the data is gone and binding
  // does nothing.
  image.fail();
  EXPECT_FALSE(image.has_picture());
  EXPECT_STREQ(image.get_info(), "error loading file");
  EXPECT_EQ(image.get_data(), nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  image.bind_texture(&m_rDevice, 0);
  EXPECT_EQ(image.get_texture_name(), 0u);
  EXPECT_EQ(bound_texture(), 0);

  TestImageC empty(TexturePipelineE::PLAIN);
  empty.give(RawImageC());
  EXPECT_FALSE(empty.has_picture());
}

TEST_F(ImageTexture, PicturesOver256KeepTheirResolution) {
  TestImageC image(TexturePipelineE::MODE, mode_settings(TRANSPARENCY_SOLID));
  image.give(flat_picture(512, 300, {5, 6, 7}));
  // 512 x 300 pads to 512 x 512 rather than being scaled down, while get_width and get_height keep
  // 512 and 300. The last texel of level 0 still carries the picture's colour.
  EXPECT_EQ(image.get_texture_width(), 512);
  EXPECT_EQ(image.get_texture_height(), 512);
  image.bind_texture(&m_rDevice, 0);
  const LevelC level = read_level(0);
  EXPECT_EQ(level.m_i32Width, 512);
  EXPECT_EQ(level.m_i32Height, 512);
  EXPECT_EQ(std::vector<uint8_t>(level.m_rRgba.end() - 4, level.m_rRgba.end()), (std::vector<uint8_t>{5, 6, 7, 255}));
  EXPECT_FLOAT_EQ(image.get_width(), 512.0f);
  EXPECT_FLOAT_EQ(image.get_height(), 300.0f);
}

TEST_F(ImageTexture, SidesBeyondTheGLLimitAreFittedToIt) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  ASSERT_GT(max_size, 256);
  for (TexturePipelineE pipeline : {TexturePipelineE::MODE, TexturePipelineE::PLAIN}) {
    TestImageC image(pipeline, mode_settings(TRANSPARENCY_SOLID));
    // Under both pipelines a width 100 beyond GL_MAX_TEXTURE_SIZE is fitted to that limit, and the
    // height of 2 is kept.
    image.give(flat_picture(static_cast<uint32_t>(max_size) + 100, 2, {1, 2, 3}));
    image.bind_texture(&m_rDevice, 0);
    EXPECT_EQ(image.get_texture_width(), max_size);
    EXPECT_EQ(image.get_texture_height(), 2);
    EXPECT_EQ(read_level(0).m_i32Width, max_size);
  }
}

}  // namespace

namespace {

TEST_F(ImageTexture, EditorDeviceResetDropsTheTexture) {
  TestImageC image(TexturePipelineE::PLAIN);
  image.give(flat_picture(2, 2, {1, 2, 3, 4}));
  image.bind_texture(&m_rDevice, 0);
  const uint32_t name = image.get_texture_name();
  ASSERT_NE(name, 0u);
  DeviceListC devices;
  auto* device = new NullDeviceC();
  devices.add(device);
  // With the tag unchanged, initialize with 1 or 2 keeps the texture. Only after set_tag(2) does
  // initialize(2) delete it, and the kept plain pixels let the next bind make a new one.
  image.initialize(1, &devices, nullptr);
  image.initialize(2, &devices, nullptr);  // the device is not being reset
  EXPECT_EQ(image.get_texture_name(), name);
  device->set_tag(2);
  image.initialize(2, &devices, nullptr);
  EXPECT_EQ(image.get_texture_name(), 0u);
  EXPECT_FALSE(glIsTexture(name));
  image.bind_texture(&m_rDevice, 0);  // made again from the kept picture
  EXPECT_NE(image.get_texture_name(), 0u);
}

}  // namespace

namespace {

// A palette's transparency becomes an alpha channel when the palette is
// expanded, and such a picture uploads as RGBA whatever the transparency mode.
TEST_F(ImageTexture, PaletteTransparencyKeepsItsAlphaUnderSolid) {
  const std::string path =
      (std::filesystem::path(KALINDRO_TEST_DATA_DIR) / "png" / "tbbn3p08.png").string();
  GlPngImportableC image;
  ImageSettingsC settings;
  settings.m_i32TransparencyMode = TRANSPARENCY_SOLID;
  // Even under TRANSPARENCY_SOLID the expanded palette brings alpha, so level 0 must hold both
  // fully transparent and fully opaque texels.
  ASSERT_TRUE(image.import_file(path.c_str(), {.m_pImageSettings = &settings}));
  image.bind_texture(&m_rDevice, 0);
  const LevelC level = read_level(0);
  ASSERT_EQ(level.m_i32Width, 32);
  int transparent = 0, opaque = 0;
  for (size_t i = 3; i < level.m_rRgba.size(); i += 4) {
    transparent += level.m_rRgba[i] == 0;
    opaque += level.m_rRgba[i] == 255;
  }
  EXPECT_GT(transparent, 0);
  EXPECT_GT(opaque, 0);
}

}  // namespace
