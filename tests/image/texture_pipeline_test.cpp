// The pixel work of the texture pipeline without GL: fitting, the
// transparency alphas, picture normalisation, resampling and mipmap halving.
#include "image/texture_pipeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/environment.h"

namespace {

// Builds a test image with RawImageC::make, then puts the given bytes in place of its pixel
// buffer; every caller passes exactly width × height × components bytes, rows one after another.
RawImageC picture(uint32_t width, uint32_t height, uint32_t components, std::vector<uint8_t> data) {
  RawImageC image = RawImageC::make(width, height, components);
  image.m_rData = std::move(data);
  return image;
}

// One fitting row: a side length, the limit handed to fit_mode, and the sides expected back from
// fit_mode and from fit_plain.
struct FitCaseC {
  uint32_t m_ui32Side;
  uint32_t m_ui32Max;
  uint32_t m_ui32Mode;
  uint32_t m_ui32Plain;
};

// In every row, fit_mode rounds up to the next power of two and then caps it at the limit: 300 →
// 512, but 1500 → 2048 is capped to 1024. fit_plain takes no limit and can round down (300 → 256,
// 600 → 512), yet it rounds 5 up to 8 and still stops 20000 at 16384.
TEST(TexturePipeline, FitsSidesToPowersOfTwo) {
  const FitCaseC cases[] = {
      {300, 16384, 512, 256}, {200, 16384, 256, 256}, {5, 16384, 8, 8},     {1500, 1024, 1024, 2048},
      {481, 256, 256, 512},   {48, 256, 64, 64},      {800, 256, 256, 1024}, {600, 256, 256, 512},
      {1, 16384, 1, 1},       {512, 16384, 512, 512}, {3, 16384, 4, 4},      {20000, 16384, 16384, 16384},
  };
  for (const FitCaseC& c : cases) {
    // Tags any failure with the side, so the failing row in the table can be found.
    SCOPED_TRACE(c.m_ui32Side);
    EXPECT_EQ(fit_mode(c.m_ui32Side, c.m_ui32Max), c.m_ui32Mode);
    EXPECT_EQ(fit_plain(c.m_ui32Side), c.m_ui32Plain);
  }
}

// A transparency mode, one RGB pixel and the alpha that synthesized_alpha must return for it.
struct AlphaCaseC {
  int32_t m_i32Mode;
  uint8_t m_ui8R, m_ui8G, m_ui8B;
  uint8_t m_ui8Alpha;
};

// STENCIL gives 0 only on an exact match with the key colour: (255, 0, 254) is off by one in blue
// and stays opaque. The mode 1 rows fit the channel sum capped at 255: 100 + 50 + 20 = 170.
// TRANSPARENCY_FUNCTION with no function installed yields 255.
TEST(TexturePipeline, SynthesisedAlphaPerMode) {
  // The key colour passed to every call; only the STENCIL rows are affected by it.
  const uint8_t magenta[3] = {255, 0, 255};
  const AlphaCaseC cases[] = {
      {TRANSPARENCY_STENCIL, 255, 0, 255, 0},
      {TRANSPARENCY_STENCIL, 255, 0, 254, 255},
      {TRANSPARENCY_STENCIL, 0, 0, 0, 255},
      {1, 255, 255, 255, 255},
      {1, 0, 0, 0, 0},
      {1, 100, 50, 20, 170},
      {2, 200, 200, 100, 250},
      {2, 200, 200, 200, 255},
      {3, 255, 0, 0, 85},
      {3, 255, 255, 255, 255},
      {4, 10, 10, 5, 225},
      {4, 10, 10, 10, 255},
      {5, 15, 10, 5, 175},
      {5, 20, 10, 10, 255},
      {6, 20, 15, 10, 241},
      {6, 20, 20, 5, 255},
      {7, 30, 10, 0, 250},
      {7, 30, 10, 11, 255},
      {8, 3, 4, 0, 5},
      {8, 100, 100, 100, 173},
      {8, 255, 0, 0, 255},
      {8, 255, 1, 0, 255},
      {TRANSPARENCY_FUNCTION, 0, 0, 0, 255},
  };
  for (const AlphaCaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.m_i32Mode << " (" << int(c.m_ui8R) << ", " << int(c.m_ui8G)
                                    << ", " << int(c.m_ui8B) << ")");
    EXPECT_EQ(synthesized_alpha(c.m_i32Mode, c.m_ui8R, c.m_ui8G, c.m_ui8B, magenta), c.m_ui8Alpha);
  }
}

// set_alpha_function installs a process-wide callback: 255 - 55 = 200. It is reset with nullptr so
// that later tests see the default, which again returns 255.
TEST(TexturePipeline, AlphaFunctionIsReplaceable) {
  const uint8_t none[3] = {0, 0, 0};
  set_alpha_function([](uint8_t r, uint8_t, uint8_t) { return static_cast<uint8_t>(255 - r); });
  EXPECT_EQ(synthesized_alpha(TRANSPARENCY_FUNCTION, 55, 0, 0, none), 200);
  set_alpha_function(nullptr);
  EXPECT_EQ(synthesized_alpha(TRANSPARENCY_FUNCTION, 55, 0, 0, none), 255);
}

// An out-of-range mode such as 9 yields an empty string rather than null, so EXPECT_STREQ can
// still compare it.
TEST(TexturePipeline, TransparencyNames) {
  EXPECT_STREQ(transparency_name(TRANSPARENCY_ALPHA), "ALPHA");
  EXPECT_STREQ(transparency_name(TRANSPARENCY_SOLID), "SOLID");
  EXPECT_STREQ(transparency_name(TRANSPARENCY_STENCIL), "STENCIL");
  EXPECT_STREQ(transparency_name(1), "BLEND1");
  EXPECT_STREQ(transparency_name(8), "BLEND8");
  EXPECT_STREQ(transparency_name(9), "");
}

struct NormalizeCaseC {
  const char* m_sName;
  uint32_t m_ui32Components;
  int32_t m_i32Transparency;
  std::vector<uint8_t> m_rIn;  // 2 x 1
  uint32_t m_ui32OutComponents;
  std::vector<uint8_t> m_rOut;
};

// Grey is copied into all three colour channels, and grey+alpha becomes RGBA with its alpha kept.
// RGB and RGBA pass through unchanged under any mode shown. Each input is a single row, so row
// ordering cannot affect these results.
TEST(TexturePipeline, ModeNormalisationPerTransparency) {
  const NormalizeCaseC cases[] = {
      {"grey becomes RGB", 1, TRANSPARENCY_ALPHA, {10, 200}, 3, {10, 10, 10, 200, 200, 200}},
      {"grey+alpha keeps alpha", 2, TRANSPARENCY_ALPHA, {10, 1, 200, 2}, 4, {10, 10, 10, 1, 200, 200, 200, 2}},
      {"grey+alpha keeps alpha in other modes", 2, TRANSPARENCY_STENCIL, {10, 1, 200, 2}, 4,
       {10, 10, 10, 1, 200, 200, 200, 2}},
      {"RGBA keeps alpha under SOLID", 4, TRANSPARENCY_SOLID, {1, 2, 3, 4, 5, 6, 7, 8}, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"RGBA alpha kept", 4, TRANSPARENCY_ALPHA, {1, 2, 3, 4, 5, 6, 7, 8}, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"RGB untouched", 3, TRANSPARENCY_SOLID, {1, 2, 3, 4, 5, 6}, 3, {1, 2, 3, 4, 5, 6}},
  };
  for (const NormalizeCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    RawImageC image = picture(2, 1, c.m_ui32Components, c.m_rIn);
    ImageSettingsC settings;
    settings.m_i32TransparencyMode = c.m_i32Transparency;
    normalize_for_mode(image, settings);
    EXPECT_EQ(image.m_ui32Components, c.m_ui32OutComponents);
    // The alpha field is expected to be 8 exactly when the result has four components, and 0
    // otherwise.
    EXPECT_EQ(image.m_ui32Alpha, c.m_ui32OutComponents == 4 ? 8u : 0u);
    EXPECT_EQ(image.m_rData, c.m_rOut);
  }
}

// ORIENTATION_BOTTOM_UP reverses the row order and ORIENTATION_FILE_ORDER keeps it.
// normalize_for_plain takes no settings and reverses rows like the bottom-up case.
TEST(TexturePipeline, OrientationOrdersRows) {
  const std::vector<uint8_t> top_first = {1, 1, 1, 2, 2, 2, 3, 3, 3};  // 1 x 3 RGB
  ImageSettingsC settings;
  RawImageC bottom_up = picture(1, 3, 3, top_first);
  settings.m_i32Orientation = ORIENTATION_BOTTOM_UP;
  normalize_for_mode(bottom_up, settings);
  EXPECT_EQ(bottom_up.m_rData, (std::vector<uint8_t>{3, 3, 3, 2, 2, 2, 1, 1, 1}));

  RawImageC file_order = picture(1, 3, 3, top_first);
  settings.m_i32Orientation = ORIENTATION_FILE_ORDER;
  normalize_for_mode(file_order, settings);
  EXPECT_EQ(file_order.m_rData, top_first);

  RawImageC plain = picture(1, 3, 3, top_first);
  normalize_for_plain(plain);
  EXPECT_EQ(plain.m_rData, (std::vector<uint8_t>{3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

TEST(TexturePipeline, PaletteExpandsToRgbAndBadIndicesAreBlack) {
  // Expansion to RGB is only checked while paletted textures are off; the test depends on that
  // default.
  EXPECT_FALSE(use_paletted_textures());
  // The palette has two 3-byte entries: index 1 → (40, 50, 60), index 0 → (10, 20, 30), and index
  // 7 lies past the end, so it becomes black instead of reading outside the palette.
  RawImageC image = picture(3, 1, 1, {1, 0, 7});
  image.m_rPalette = {10, 20, 30, 40, 50, 60};
  ImageSettingsC settings;
  settings.m_i32Orientation = ORIENTATION_FILE_ORDER;
  // File order is set so the single row is compared exactly as written.
  normalize_for_mode(image, settings);
  EXPECT_FALSE(image.has_palette());
  EXPECT_EQ(image.m_ui32Components, 3u);
  EXPECT_EQ(image.m_rData, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30, 0, 0, 0}));

  RawImageC plain = picture(2, 1, 1, {1, 1});
  plain.m_rPalette = {10, 20, 30, 40, 50, 60};
  normalize_for_plain(plain);
  EXPECT_EQ(plain.m_rData, (std::vector<uint8_t>{40, 50, 60, 40, 50, 60}));
}

TEST(TexturePipeline, NearestResampleTruncatesScaledCoordinates) {
  // 3 -> 4: sx = 0.75, sources 0, 0, 1, 2. 2 rows -> 1: the first row.
  RawImageC image = picture(3, 2, 1, {10, 20, 30, 40, 50, 60});
  // Width and height are replaced along with the data; each target pixel copies source index
  // floor(target index × source side / target side).
  resample_nearest(image, 4, 1);
  EXPECT_EQ(image.m_ui32Width, 4u);
  EXPECT_EQ(image.m_ui32Height, 1u);
  EXPECT_EQ(image.m_rData, (std::vector<uint8_t>{10, 10, 20, 30}));

  // 5 -> 2: sx = 2.5, sources 0 and 2, for every component.
  RawImageC rgb = picture(5, 1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  resample_nearest(rgb, 2, 1);
  EXPECT_EQ(rgb.m_rData, (std::vector<uint8_t>{0, 1, 2, 6, 7, 8}));

  // 2 x 2 -> 3 x 5: sx = 2/3 takes columns 0, 0, 1; sy = 0.4 rows 0, 0, 0, 1, 1.
  RawImageC tall = picture(2, 2, 1, {1, 2, 3, 4});
  resample_nearest(tall, 3, 5);
  EXPECT_EQ(tall.m_rData, (std::vector<uint8_t>{1, 1, 2, 1, 1, 2, 1, 1, 2, 3, 3, 4, 3, 3, 4}));
}

TEST(TexturePipeline, BilinearResampleInFixedPoint) {
  // Step (1 << 16) / 3 = 21845: fractions 0, 21845, 43690, 65535 of 200.
  RawImageC ramp = picture(2, 1, 1, {0, 200});
  // Each output is 200 × fraction >> 16, truncated: 200 × 43690 / 65536 = 133.3 → 133, and 65535
  // gives 199, so the last pixel never quite reaches 200.
  resample_bilinear(ramp, 4, 1);
  EXPECT_EQ(ramp.m_rData, (std::vector<uint8_t>{0, 66, 133, 199}));

  // A flat picture stays flat.
  RawImageC flat = picture(2, 2, 3, std::vector<uint8_t>(12, 255));
  resample_bilinear(flat, 4, 4);
  EXPECT_EQ(flat.m_rData, std::vector<uint8_t>(48, 255));

  // A target side of 1 takes the first column.
  RawImageC narrow = picture(3, 1, 1, {9, 50, 70});
  resample_bilinear(narrow, 1, 1);
  EXPECT_EQ(narrow.m_rData, (std::vector<uint8_t>{9}));
}

// A halving run: the starting size, box averaging or picking, the input, and the expected
// single-component data after each step.
struct HalveCaseC {
  const char* m_sName;
  uint32_t m_ui32Width, m_ui32Height;
  bool m_bBox;
  std::vector<uint8_t> m_rIn;
  std::vector<std::vector<uint8_t>> m_rLevels;  // after each halving, one component
};

// Box averages each 2 × 2 block with truncation: (0 + 4 + 4 + 8) / 4 = 4. Pick keeps the block's
// first pixel. A side already at 1 stays 1 while the other halves, so 10 and 21 give 15 (31 / 2,
// truncated).
TEST(TexturePipeline, HalvingBoxAndPick) {
  const HalveCaseC cases[] = {
      {"box 4 x 2", 4, 2, true, {0, 4, 8, 12, 4, 8, 12, 16}, {{4, 12}, {8}}},
      {"pick 4 x 2", 4, 2, false, {0, 4, 8, 12, 4, 8, 12, 16}, {{0, 8}, {0}}},
      {"box row", 4, 1, true, {10, 21, 30, 41}, {{15, 35}, {25}}},
      {"box column", 1, 4, true, {10, 21, 30, 41}, {{15, 35}, {25}}},
      {"pick column", 1, 4, false, {10, 21, 30, 41}, {{10, 30}, {10}}},
      {"box 2 x 4", 2, 4, true, {0, 2, 4, 6, 8, 10, 12, 14}, {{3, 11}, {7}}},
  };
  for (const HalveCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    std::vector<uint8_t> data = c.m_rIn;
    uint32_t w = c.m_ui32Width;
    uint32_t h = c.m_ui32Height;
    for (const std::vector<uint8_t>& level : c.m_rLevels) {
      // halve_level writes the smaller level over the front of the same buffer and updates w and h
      // through the references; data past w × h is left over and not compared.
      ASSERT_TRUE(halve_level(data.data(), w, h, 1, c.m_bBox));
      EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + w * h), level);
    }
    EXPECT_EQ(w * h, 1u);
    // Once the image is 1 × 1, no further halving is possible and the call returns false.
    EXPECT_FALSE(halve_level(data.data(), w, h, 1, c.m_bBox));
  }
}

// Each channel of a 2 × 2 block is averaged on its own: red (255 + 1 + 0 + 0) / 4 = 64, green 300
// / 4 = 75, blue 100 / 4 = 25.
TEST(TexturePipeline, HalvingAveragesEachComponent) {
  std::vector<uint8_t> rgb = {255, 0, 10, 1, 100, 20, 0, 0, 30, 0, 200, 40};  // 2 x 2
  uint32_t w = 2, h = 2;
  ASSERT_TRUE(halve_level(rgb.data(), w, h, 3, true));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{64, 75, 25}));
}

// With no variable set, the result is 2.2 divided by the argument, and 0 is treated as 1. The
// variable's value stands in for a non-positive argument (2.2 / 1.1 = 2.0), while a positive
// argument wins over it. A variable of 0 with a negative argument falls back to 2.2. The variable
// is reset to nullptr at both ends so other tests are unaffected.
TEST(TexturePipeline, ScreenGammaFromSettingOrEnvironment) {
  set_environment("VIEWING_GAMMA", nullptr);
  EXPECT_DOUBLE_EQ(screen_gamma(1.0), 2.2);
  EXPECT_DOUBLE_EQ(screen_gamma(2.0), 1.1);
  EXPECT_DOUBLE_EQ(screen_gamma(0.0), 2.2);
  set_environment("VIEWING_GAMMA", "1.1");
  EXPECT_DOUBLE_EQ(screen_gamma(0.0), 2.0);
  EXPECT_DOUBLE_EQ(screen_gamma(2.0), 1.1);  // a set gamma wins
  set_environment("VIEWING_GAMMA", "0");
  EXPECT_DOUBLE_EQ(screen_gamma(-1.0), 2.2);
  set_environment("VIEWING_GAMMA", nullptr);
}

}  // namespace
