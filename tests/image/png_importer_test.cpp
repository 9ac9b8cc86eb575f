// PNG importers: the suite decoded by both pipelines against libpng's
// simplified reader, corrupt files, stored payloads and information lines.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "image/png_decode.h"
#include "image/png_importer.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "platform/environment.h"
#include "plugin/builtin_class_info.h"
#include "importer_test_support.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The PngSuite files sit under png/ in the test data directory.
fs::path suite_dir() { return fs::path(KALINDRO_TEST_DATA_DIR) / "png"; }

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps only .png files and splits them by first letter. With corrupt set, names starting with 'x'
// are kept; otherwise every other name is kept. Directory order is unspecified, so the list is
// sorted to keep the parameter order and the test names stable.
std::vector<std::string> suite_files(bool corrupt) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(suite_dir())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    if ((name[0] == 'x') == corrupt) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file without the chunks that carry colour-space information, so the
// simplified reader leaves the samples as stored.
std::vector<uint8_t> without_colour_chunks(const std::vector<uint8_t>& file) {
  // Keeps the 8-byte signature, then walks the chunks. Each chunk is a 4-byte big-endian length, a
  // 4-byte type, its data and a 4-byte CRC, so it ends 12 + length bytes after its start; IHDR,
  // with length 13, spans 25 bytes. A chunk that runs past the end stops the walk, and the walk
  // drops it and everything after it.
  std::vector<uint8_t> out(file.begin(), file.begin() + 8);
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = (uint32_t{file[at]} << 24) | (uint32_t{file[at + 1]} << 16) | (uint32_t{file[at + 2]} << 8) |
                            file[at + 3];
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const size_t end = at + 12 + length;
    if (end > file.size()) break;
    if (type != "gAMA" && type != "sRGB" && type != "iCCP" && type != "cHRM")
      out.insert(out.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
    at = end;
  }
  return out;
}

// Checks every offset from 12 onward, past the signature and the first length field, for the four
// type letters. IHDR at offset 12 is therefore seen too.
bool has_chunk(const std::vector<uint8_t>& file, const char* type) {
  for (size_t i = 12; i + 4 <= file.size(); ++i)
    if (std::memcmp(&file[i], type, 4) == 0) return true;
  return false;
}

// Independent decode: 8-bit RGBA, top row first.
bool reference_rgba(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  // The simplified libpng API needs a zeroed png_image with its version set before begin_read.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  // Reading as RGBA gives 4 bytes per pixel for every file, which expect_matches relies on with 4
  // * p. The flag makes libpng treat 16-bit samples that have no gAMA or sRGB chunk as
  // sRGB-encoded rather than linear.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // PNG_IMAGE_SIZE sizes the buffer for the chosen format at the default row stride. The stride of
  // 0 passed below selects that default.
  rgba.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  width = image.width;
  height = image.height;
  // Frees libpng's state whether the finish step succeeded or not.
  png_image_free(&image);
  return ok;
}

// The simplified reader gets 16-bit interlaced pictures wrong; their
// non-interlaced twins hold the same pixels.
std::vector<uint8_t> reference_file(const std::string& name) {
  const std::vector<uint8_t> file = read_file(suite_dir() / name);
  // Byte 24 is the IHDR bit depth and byte 28 the interlace method, where 1 means Adam7. For a
  // 16-bit interlaced file, the name with its first four characters replaced by "basn" is read
  // instead.
  if (file[24] == 16 && file[28] == 1) return read_file(suite_dir() / ("basn" + name.substr(4)));
  return file;
}

// 4 when the decode keeps an alpha channel: an alpha colour type, or a
// palette with transparency (expanded with the palette).
uint32_t expected_components(const std::vector<uint8_t>& file) {
  // Byte 25 is the IHDR colour type. Bit 4 is set for grey with alpha (4) and for RGBA (6); type 3
  // is indexed colour.
  const uint8_t color_type = file[25];
  if ((color_type & 4) != 0) return 4;
  if (color_type == 3 && has_chunk(file, "tRNS")) return 4;
  return 3;
}

// Compares a decoded RGB(A) picture (top row first) with the reference; colour
// of fully transparent reference pixels is not compared when the decode has
// no alpha (the reference then holds no colour there).
void expect_matches(const RawImageC& image, const std::vector<uint8_t>& rgba, int tolerance, const std::string& what) {
  // n is the decode's component count, while the reference always has four components; that is why
  // the two strides differ.
  const uint32_t n = image.m_ui32Components;
  int worst = 0;
  size_t worst_at = 0;
  for (size_t p = 0; p < size_t{image.m_ui32Width} * image.m_ui32Height; ++p) {
    if (n == 3 && rgba[4 * p + 3] == 0) continue;
    for (uint32_t c = 0; c < n; ++c) {
      const int d = std::abs(int{image.m_rData[p * n + c]} - int{rgba[4 * p + c]});
      if (d > worst) {
        worst = d;
        worst_at = p;
      }
    }
  }
  // Reports only the largest difference and the first pixel where it was reached.
  EXPECT_LE(worst, tolerance) << what << " at pixel " << worst_at;
}

class PngSuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteTest, PlainDecodeMatchesIndependentDecode) {
  const std::vector<uint8_t> file = read_file(suite_dir() / GetParam());
  PngDecodeResultC result;
  // The decoder takes the stream that follows the 8-byte signature, the same form the stored
  // payload holds.
  ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, PngDecodeOptionsC{}, result));
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // The reference drops the colour chunks because the plain pipeline is expected to leave samples
  // uncorrected. It also swaps in the non-interlaced twin where reference_file does.
  ASSERT_TRUE(reference_rgba(without_colour_chunks(reference_file(GetParam())), width, height, rgba));
  const RawImageC& image = result.m_rImage;
  ASSERT_EQ(image.m_ui32Width, width);
  ASSERT_EQ(image.m_ui32Height, height);
  ASSERT_EQ(image.m_ui32Components, expected_components(file));
  EXPECT_EQ(image.m_ui32Depth, 8u);
  EXPECT_FALSE(image.has_palette());
  // 6 and 2 are the PNG colour types for RGBA and RGB, so grey and palette files must also come
  // out as RGB or RGBA.
  EXPECT_EQ(result.m_i32ColorType, image.m_ui32Components == 4 ? 6 : 2);
  // m_ui32Alpha is 8 bits exactly when there is a fourth channel.
  EXPECT_EQ(image.m_ui32Alpha, image.m_ui32Components == 4 ? 8u : 0u);
  // 16-bit samples are rounded to 8 bits in two different ways.
  expect_matches(image, rgba, file[24] == 16 ? 1 : 0, GetParam());
}

TEST_P(PngSuiteTest, ModeDecodeWithAlphaMatchesGammaCorrectedDecode) {
  const std::vector<uint8_t> file = read_file(suite_dir() / GetParam());
  PngDecodeOptionsC options;
  options.m_bModePipeline = true;
  // Transparency mode -2 keeps the alpha channel, so the decode can be compared with the
  // reference's RGBA.
  options.m_i32TransparencyMode = -2;
  PngDecodeResultC result;
  ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, options, result));
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(reference_rgba(reference_file(GetParam()), width, height, rgba));
  ASSERT_EQ(result.m_rImage.m_ui32Width, width);
  ASSERT_EQ(result.m_rImage.m_ui32Height, height);
  ASSERT_EQ(result.m_rImage.m_ui32Components, expected_components(file));
  // Both correct to a 2.2 display; they round differently.
  const bool corrected = has_chunk(file, "gAMA") || has_chunk(file, "sRGB");
  // An exact match is required for 8-bit files without gamma chunks. The tolerance is 3 levels
  // when a gamma curve applies or 16-bit samples are rounded.
  expect_matches(result.m_rImage, rgba, corrected || file[24] == 16 ? 3 : 0, GetParam());
}

class PngAlphaSuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PngAlphaSuiteTest, ModeDecodeWithoutAlphaModeDropsOnlyTheAlphaChannel) {
  const std::vector<uint8_t> file = read_file(suite_dir() / GetParam());
  PngDecodeOptionsC options;
  options.m_bModePipeline = true;
  options.m_i32TransparencyMode = -2;
  PngDecodeResultC with_alpha;
  ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, options, with_alpha));
  // Modes -1, 0 and 3 must each give three components and colour type 2. Their RGB bytes must
  // equal the RGB of the alpha decode, pixel for pixel, so the alpha is dropped and never blended
  // into the colour.
  for (int32_t mode : {-1, 0, 3}) {
    options.m_i32TransparencyMode = mode;
    PngDecodeResultC solid;
    ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, options, solid));
    ASSERT_EQ(solid.m_rImage.m_ui32Components, 3u);
    EXPECT_EQ(solid.m_i32ColorType, 2);
    const size_t pixels = size_t{solid.m_rImage.m_ui32Width} * solid.m_rImage.m_ui32Height;
    for (size_t p = 0; p < pixels; ++p)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(solid.m_rImage.m_rData[3 * p + c], with_alpha.m_rImage.m_rData[4 * p + c]) << GetParam() << " " << p;
  }
}

// gtest parameter names may hold only letters, digits and underscores, so ".png" is cut from each
// file name.
INSTANTIATE_TEST_SUITE_P(Suite, PngSuiteTest, ::testing::ValuesIn(suite_files(false)),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param.substr(0, p.param.size() - 4); });

// The valid files whose colour type has an alpha channel.
std::vector<std::string> alpha_files() {
  // Opens each valid file again to read its colour-type byte at offset 25.
  std::vector<std::string> names;
  for (const std::string& name : suite_files(false))
    if ((read_file(suite_dir() / name)[25] & 4) != 0) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Suite, PngAlphaSuiteTest, ::testing::ValuesIn(alpha_files()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param.substr(0, p.param.size() - 4); });

class PngCorruptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PngCorruptTest, FailsCleanlyInBothImporters) {
  const fs::path path = suite_dir() / GetParam();
  const std::vector<uint8_t> file = read_file(path);
  // The stored form of a picture holds the stream without its 8-byte signature.
  const std::vector<uint8_t> stream(file.begin() + 8, file.end());

  // Only the signature is broken in these; the stored stream never holds it.
  const bool signature_only = GetParam().rfind("xs", 0) == 0 || GetParam() == "xcrn0g04.png" ||
                              GetParam() == "xlfn0g04.png";
  PngDecodeOptionsC mode;
  mode.m_bModePipeline = true;
  PngDecodeResultC result;
  // For every other corrupt file, both pipelines must reject the bare stream.
  if (!signature_only) {
    EXPECT_FALSE(decode_png(stream.data(), stream.size(), PngDecodeOptionsC{}, result));
    EXPECT_FALSE(decode_png(stream.data(), stream.size(), mode, result));
  }

  GlPngImportableC glpng;
  PngImportableC png2;
  for (ImageImportableC* importable : {static_cast<ImageImportableC*>(&glpng), static_cast<ImageImportableC*>(&png2)}) {
    EXPECT_FALSE(importable->import_file(path.string().c_str(), {}));
    EXPECT_STREQ(importable->get_info(), "error loading file");
    EXPECT_EQ(importable->get_data(), nullptr);
    EXPECT_FALSE(importable->has_picture());
    // A signature-only file has a sound stream, so a load from stored chunks would not fail and is
    // skipped.
    if (signature_only) continue;
    EXPECT_EQ(load_from(*importable, stored_picture_chunks("x.png", stream)), STATUS_WRONG_FORMAT);
    EXPECT_STREQ(importable->get_info(), "error loading file");
    EXPECT_EQ(importable->get_data(), nullptr);
    // A texture width of 0 after the failed load shows nothing was sized from the bad stream.
    EXPECT_EQ(importable->get_texture_width(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Suite, PngCorruptTest, ::testing::ValuesIn(suite_files(true)),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param.substr(0, p.param.size() - 4); });

TEST(PngDecodeTest, TruncatedStreamsFail) {
  const std::vector<uint8_t> file = read_file(suite_dir() / "basn2c08.png");
  PngDecodeResultC result;
  // The stream is file.size() - 8 bytes long. Cutting to file.size() - 20 removes the last 12
  // bytes, which are the whole IEND chunk: zero length, type and CRC. Cutting to file.size() - 9
  // removes only the last CRC byte, so even intact pixel data with a damaged end must be refused.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{20}, size_t{100}, file.size() - 20, file.size() - 9})
    EXPECT_FALSE(decode_png(file.data() + 8, cut, PngDecodeOptionsC{}, result)) << cut;
  // The uncut stream decodes, so each failure above comes from its cut alone.
  EXPECT_TRUE(decode_png(file.data() + 8, file.size() - 8, PngDecodeOptionsC{}, result));
}

TEST(PngDecodeTest, GammaSettingAndViewingGamma) {
  // f00n2c08 has no gAMA chunk (file gamma 1/2.2), basn0g08 a gAMA of 1.0.
  // Grey 128 becomes 255 * (128 / 255)^(1 / (file gamma x screen gamma)):
  // 128 for 1/2.2 x 2.2, 55.9 for 1/2.2 x 1.0, 186.0 for 1.0 x 2.2.
  struct CaseC {
    const char* m_sFile;
    double m_dGamma;
    const char* m_sViewingGamma;
    int m_iGrey128;
  };
  // From this table, a gamma setting of 1.0 takes precedence over VIEWING_GAMMA, a setting of 0.0
  // takes the screen gamma from it, and -1.0 with nothing set behaves like 1.0. The same rows for
  // basn0g08 show 2.2 undoing its 1.0 file gamma.
  const CaseC cases[] = {
      {"f00n2c08.png", 1.0, nullptr, 128}, {"f00n2c08.png", 2.2, nullptr, 56}, {"f00n2c08.png", 0.0, "2.2", 56},
      {"f00n2c08.png", 1.0, "2.2", 128},   {"f00n2c08.png", -1.0, nullptr, 128}, {"basn0g08.png", 1.0, nullptr, 186},
      {"basn0g08.png", 2.2, nullptr, 128},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(std::string(c.m_sFile) + " " + std::to_string(c.m_dGamma));
    const std::vector<uint8_t> file = read_file(suite_dir() / c.m_sFile);
    PngDecodeResultC plain;
    // The plain decode is uncorrected, so it marks which positions hold 128, 0 or 255 before any
    // gamma applies.
    ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, PngDecodeOptionsC{}, plain));
    // VIEWING_GAMMA is set or cleared before each mode decode and cleared right after it. That
    // happens before the assertion, so no later case or test inherits the value even when the
    // decode fails.
    if (c.m_sViewingGamma != nullptr) {
      set_environment("VIEWING_GAMMA", c.m_sViewingGamma);
    } else {
      set_environment("VIEWING_GAMMA", nullptr);
    }
    PngDecodeOptionsC options;
    options.m_bModePipeline = true;
    options.m_dGamma = c.m_dGamma;
    PngDecodeResultC result;
    const bool ok = decode_png(file.data() + 8, file.size() - 8, options, result);
    set_environment("VIEWING_GAMMA", nullptr);
    ASSERT_TRUE(ok);
    int seen = 0;
    for (size_t p = 0; p < plain.m_rImage.m_rData.size(); ++p) {
      const uint8_t v = plain.m_rImage.m_rData[p];
      if (v == 128) {
        EXPECT_NEAR(result.m_rImage.m_rData[p], c.m_iGrey128, 1);
        ++seen;
      }
      // 0 and 255 map to themselves under any power curve, so they must come through unchanged.
      if (v == 0 || v == 255) {
        EXPECT_EQ(result.m_rImage.m_rData[p], v);
      }
    }
    // Ensures the file has at least one grey-128 sample, so a case cannot pass without checking
    // anything.
    EXPECT_GT(seen, 0);
  }
}

// Rows of `image` (top first) in reverse order.
std::vector<uint8_t> bottom_up(const RawImageC& image) {
  // Copies rows from last to first. y runs from height - 1 down to 0, and a picture of height 0
  // gives an empty vector.
  std::vector<uint8_t> out;
  const size_t row = image.get_row_bytes();
  for (uint32_t y = image.m_ui32Height; y-- > 0;)
    out.insert(out.end(), image.m_rData.begin() + static_cast<long>(y * row),
               image.m_rData.begin() + static_cast<long>((y + 1) * row));
  return out;
}

TEST(PngImporterTest, ImportedPicturesAreStoredBottomRowFirst) {
  struct CaseC {
    const char* m_sFile;
    int32_t m_i32Transparency;
    uint32_t m_ui32Components;
  };
  // basn0g08 is grey yet must give 3 components in the mode pipeline. basn6a08 gives 4 components
  // only with transparency -2, and 3 with -1.
  for (const CaseC& c : {CaseC{"basn2c08.png", -2, 3}, CaseC{"basn6a08.png", -2, 4}, CaseC{"basn6a08.png", -1, 3},
                         CaseC{"basn0g08.png", -2, 3}, CaseC{"basn3p08.png", -1, 3}}) {
    SCOPED_TRACE(c.m_sFile);
    const std::vector<uint8_t> file = read_file(suite_dir() / c.m_sFile);
    PngDecodeOptionsC options;
    options.m_bModePipeline = true;
    options.m_i32TransparencyMode = c.m_i32Transparency;
    PngDecodeResultC expected;
    ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, options, expected));

    ImageSettingsC settings;
    settings.m_i32TransparencyMode = c.m_i32Transparency;
    GlPngImportableC glpng;
    ASSERT_TRUE(glpng.import_file((suite_dir() / c.m_sFile).string().c_str(), {.m_pImageSettings = &settings}));
    ASSERT_NE(glpng.get_data(), nullptr);
    const std::vector<uint8_t> rows = bottom_up(expected.m_rImage);
    // Every case here is 32 x 32, so the reversed rows must hold exactly 32 x 32 x components
    // bytes.
    ASSERT_EQ(rows.size(), size_t{32} * 32 * c.m_ui32Components);
    EXPECT_EQ(std::memcmp(glpng.get_data(), rows.data(), rows.size()), 0);

    PngImportableC png2;
    // png2 runs with default settings, so it is compared with the plain pipeline and not the mode
    // one.
    ASSERT_TRUE(png2.import_file((suite_dir() / c.m_sFile).string().c_str(), {}));
    PngDecodeResultC plain;
    ASSERT_TRUE(decode_png(file.data() + 8, file.size() - 8, PngDecodeOptionsC{}, plain));
    const std::vector<uint8_t> plain_rows = bottom_up(plain.m_rImage);
    EXPECT_EQ(std::memcmp(png2.get_data(), plain_rows.data(), plain_rows.size()), 0);
  }
}

TEST(PngImporterTest, InformationLines) {
  // The file size without its 8-byte signature, in KB with two decimals; this matches the stream
  // an importable keeps.
  auto kb = [](const char* name) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(fs::file_size(suite_dir() / name) - 8) / 1024.0);
    return std::string(text);
  };
  struct CaseC {
    const char* m_sFile;
    int32_t m_i32Mipmap;
    int32_t m_i32Transparency;
    std::string m_sGlPng;
    std::string m_sPng2;
  };
  // In these rows basn2c08 takes 32 x 32 x 3 = 3072 bytes, shown as 3.00KB. With mipmaps the six
  // levels total 4095 bytes, which rounds to 4.00KB. In the glPNG line for basn3p08, 1.00KB is one
  // byte per pixel, while png2 counts the expanded 24 bits. For s35n3p04, -8 + 16 evaluates to 8,
  // the BLEND8 of the glPNG line, and M:7 counts the levels from 64 down to 1.
  const CaseC cases[] = {
      {"basn2c08.png", 0, -1, "RGB 32x32x24 | " + kb("basn2c08.png") + "KB | 3.00KB | 32x32 M:1 T:SOLID",
       "RGB 32x32x24 | " + kb("basn2c08.png") + "KB | 3.00KB | 32x32"},
      // 3072 + 768 + 192 + 48 + 12 + 3 bytes over six levels.
      {"basn2c08.png", -1, 4, "RGB 32x32x24 | " + kb("basn2c08.png") + "KB | 4.00KB | 32x32 M:6 T:BLEND4",
       "RGB 32x32x24 | " + kb("basn2c08.png") + "KB | 3.00KB | 32x32"},
      {"basn6a08.png", 0, -2, "RGBA 32x32x32 | " + kb("basn6a08.png") + "KB | 4.00KB | 32x32 M:1 T:ALPHA",
       "RGBA 32x32x32 | " + kb("basn6a08.png") + "KB | 4.00KB | 32x32"},
      {"basn6a08.png", 0, 0, "RGB 32x32x32 | " + kb("basn6a08.png") + "KB | 4.00KB | 32x32 M:1 T:STENCIL",
       "RGBA 32x32x32 | " + kb("basn6a08.png") + "KB | 4.00KB | 32x32"},
      // Palette expanded; the estimate counts the stored byte per pixel.
      {"basn3p08.png", 0, -2, "RGB 32x32x8 | " + kb("basn3p08.png") + "KB | 1.00KB | 32x32 M:1 T:ALPHA",
       "RGB 32x32x24 | " + kb("basn3p08.png") + "KB | 3.00KB | 32x32"},
      // 35 pixels: 64 in the mode pipeline, 32 in the plain one; 4-bit indices
      // store 0 whole bytes per pixel.
      {"s35n3p04.png", -2, -8 + 16, "RGB 35x35x0 | " + kb("s35n3p04.png") + "KB | 0.00KB | 64x64 M:7 T:BLEND8",
       "RGB 35x35x24 | " + kb("s35n3p04.png") + "KB | 3.00KB | 32x32"},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sFile);
    ImageSettingsC settings;
    settings.m_i32MipmapMode = c.m_i32Mipmap;
    settings.m_i32TransparencyMode = c.m_i32Transparency;
    GlPngImportableC glpng;
    ASSERT_TRUE(glpng.import_file((suite_dir() / c.m_sFile).string().c_str(), {.m_pImageSettings = &settings}));
    EXPECT_EQ(std::string(glpng.get_info()), c.m_sGlPng);
    PngImportableC png2;
    ASSERT_TRUE(png2.import_file((suite_dir() / c.m_sFile).string().c_str(), {}));
    EXPECT_EQ(std::string(png2.get_info()), c.m_sPng2);
  }
  // A fresh importable with nothing imported answers the error text.
  GlPngImportableC empty;
  EXPECT_STREQ(empty.get_info(), "error loading file");
}

// Bits per pixel: the mode pipeline answers the file's stored whole bytes
// per pixel (none for palettes of fewer than 8 bits), the plain pipeline
// its components.
TEST(PngImporterTest, BitsPerPixelByPipeline) {
  struct CaseC {
    const char* m_sFile;
    int m_i32GlPng;
    int m_i32Png2;
  } cases[] = {
      {"basn3p01.png", 0, 24}, {"basn3p04.png", 0, 24},  {"basn3p08.png", 8, 24},
      {"basn0g08.png", 8, 24}, {"basn2c08.png", 24, 24}, {"basn6a08.png", 32, 32},
  };
  // glPNG reports 0 bits for the 1-bit and 4-bit palette files and 8 bits for the 8-bit palette
  // and grey files. png2 reports 24 bits for all of these and 32 for RGBA.
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sFile);
    const std::string path = (suite_dir() / c.m_sFile).string();
    GlPngImportableC glpng;
    ASSERT_TRUE(glpng.import_file(path.c_str(), {}));
    EXPECT_EQ(glpng.get_bits_per_pixel(), c.m_i32GlPng);
    PngImportableC png2;
    ASSERT_TRUE(png2.import_file(path.c_str(), {}));
    EXPECT_EQ(png2.get_bits_per_pixel(), c.m_i32Png2);
  }
}

// A stored picture's decode goes to the background work of the reader it is
// loaded through, and runs at once when the reader offers none.
TEST(PngImporterTest, StoredPictureDecodesThroughItsReadersWork) {
  // Queues jobs instead of running them. finish runs each job in order and reports whether all of
  // them succeeded. `job() && ok` calls the job before it tests ok, so a failed job does not stop
  // the later ones from running.
  struct HeldWorkC : BackgroundWorkC {
    std::vector<std::function<bool()>> m_rJobs;
    void add(std::function<bool()> job) override { m_rJobs.push_back(std::move(job)); }
    bool finish() override {
      bool ok = true;
      for (auto& job : m_rJobs) ok = job() && ok;
      m_rJobs.clear();
      return ok;
    }
  };
  const std::vector<uint8_t> file = read_file(suite_dir() / "basn2c08.png");
  // The stored payload is the stream after the signature.
  const std::vector<uint8_t> chunks = stored_picture_chunks("x.png", {file.begin() + 8, file.end()});
  for (const bool offered : {false, true}) {
    SCOPED_TRACE(offered);
    HeldWorkC work;
    PngImportableC png;
    // With no work offered, the decode runs inside load, so the picture exists before finish. With
    // work offered, exactly one job is queued and the picture appears only once finish runs it.
    // finish on an empty queue returns true.
    EXPECT_EQ(load_from(png, chunks, offered ? &work : nullptr), STATUS_OK);
    EXPECT_EQ(work.m_rJobs.size(), offered ? 1u : 0u);
    EXPECT_EQ(png.has_picture(), !offered);
    EXPECT_TRUE(work.finish());
    EXPECT_TRUE(png.has_picture());
    EXPECT_EQ(png.get_width(), 32.0f);
  }
}

// A glPNG payload whose stream does not decode keeps the sizes its settings
// chunk stored, so an effect still places a quad of the picture's size.
TEST(PngImporterTest, FailedDecodeKeepsTheStoredSizes) {
  const std::vector<uint8_t> file = read_file(suite_dir() / "basn2c08.png");
  ByteBuilderC settings;
  const double gamma = 1.0;
  // The settings payload is 31 bytes. It holds the mipmap byte, transparency 0xFF, an 8-byte
  // gamma, four bytes, two words and one byte, then the stored width 48 and height 20 as the last
  // two words.
  settings.u8(0).u8(0xFF).raw(&gamma, 8).u8(1).u8(0).u8(0).u8(0).i32(0).i32(2).u8(3).i32(48).i32(20);
  ByteBuilderC truncated;
  // The size prefix matches the 40 bytes that follow, so only the decode of the cut stream fails.
  truncated.u32(40).raw(file.data() + 8, 40);
  struct CaseC {
    const char* m_sName;
    std::vector<uint8_t> m_rChunks;
  } cases[] = {
      {"truncated stream", ByteBuilderC().chunk(0x2000, 1, settings).chunk(0x3000, 1, truncated).bytes()},
      {"no stream", ByteBuilderC().chunk(0x2000, 1, settings).bytes()},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    GlPngImportableC glpng;
    EXPECT_EQ(load_from(glpng, c.m_rChunks), STATUS_WRONG_FORMAT);
    EXPECT_FALSE(glpng.has_picture());
    EXPECT_STREQ(glpng.get_info(), "error loading file");
    EXPECT_EQ(glpng.get_width(), 48.0f);
    EXPECT_EQ(glpng.get_height(), 20.0f);
    // The kept sizes come with no picture data.
    EXPECT_EQ(glpng.get_data(), nullptr);
  }
}

TEST(PngImporterTest, PayloadsSaveWhatTheyLoad) {
  const std::string path = (suite_dir() / "basn6a08.png").string();
  const std::vector<uint8_t> file = read_file(path);
  ImageSettingsC settings;
  // Each value is chosen so it shows up in a fixed byte of the saved settings chunk.
  settings.m_i32MipmapMode = -2;
  settings.m_i32TransparencyMode = 5;
  settings.m_dGamma = 1.5;
  settings.m_i32Orientation = 0;
  settings.m_ui8StencilRed = 255;
  settings.m_ui8StencilBlue = 7;

  GlPngImportableC glpng;
  ASSERT_TRUE(glpng.import_file(path.c_str(), {.m_pImageSettings = &settings}));
  const std::vector<uint8_t> first = saved(glpng);
  // 0x1000 name, 0x2000 of 31 bytes, 0x3000 with the stream after the signature.
  const size_t name_chunk = 12 + 2 + path.size();
  // The size adds up the name chunk, a 31-byte settings chunk, and a data chunk with a 4-byte size
  // prefix and the stream minus its signature.
  ASSERT_EQ(first.size(), name_chunk + 12 + 31 + 12 + 4 + file.size() - 8);
  const uint8_t* settings_chunk = first.data() + name_chunk;
  EXPECT_EQ(settings_chunk[0], 0x00);
  // Bytes 0 and 1 of the settings chunk hold its 0x2000 id, low byte first. The payload starts at
  // byte 12, with mipmap, transparency, an 8-byte gamma (bytes 14 to 21) and then orientation and
  // the stencil bytes.
  EXPECT_EQ(settings_chunk[1], 0x20);
  EXPECT_EQ(settings_chunk[12], 0xFE);  // mipmap -2
  EXPECT_EQ(settings_chunk[13], 5);
  EXPECT_EQ(settings_chunk[22], 0);    // orientation
  EXPECT_EQ(settings_chunk[23], 255);  // stencil red
  EXPECT_EQ(settings_chunk[25], 7);    // stencil blue
  const uint8_t* data_chunk = settings_chunk + 12 + 31;
  const uint8_t ihdr[8] = {0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
  // The 12-byte header and the 4-byte size prefix come before the stream. The stream starts with
  // IHDR's length of 13 and its type.
  EXPECT_EQ(std::memcmp(data_chunk + 16, ihdr, 8), 0);
  EXPECT_EQ(std::memcmp(data_chunk + 16, file.data() + 8, file.size() - 8), 0);

  GlPngImportableC reloaded;
  ASSERT_EQ(load_from(reloaded, first), STATUS_OK);
  EXPECT_EQ(reloaded.get_settings().m_i32MipmapMode, -2);
  EXPECT_EQ(reloaded.get_settings().m_i32TransparencyMode, 5);
  EXPECT_EQ(reloaded.get_settings().m_dGamma, 1.5);
  EXPECT_EQ(std::string(reloaded.get_file_name()), path);
  EXPECT_EQ(saved(reloaded), first);
  // The reload rebuilds the same information line from the stored settings and stream.
  EXPECT_STREQ(reloaded.get_info(), glpng.get_info());

  PngImportableC png2;
  ASSERT_TRUE(png2.import_file(path.c_str(), {}));
  const std::vector<uint8_t> plain = saved(png2);
  // The png2 settings chunk is a single byte.
  ASSERT_EQ(plain.size(), name_chunk + 12 + 1 + 12 + 4 + file.size() - 8);
  PngImportableC png2_reloaded;
  ASSERT_EQ(load_from(png2_reloaded, plain), STATUS_OK);
  EXPECT_EQ(saved(png2_reloaded), plain);
  // 32 * 32 * 4 bytes, because basn6a08 keeps its alpha channel in png2.
  EXPECT_EQ(std::memcmp(png2_reloaded.get_data(), png2.get_data(), 32 * 32 * 4), 0);

  // Not loaded: no data chunk, and the flag says so.
  PngImportableC none;
  const std::vector<uint8_t> empty = saved(none);
  // With nothing loaded, the save is an empty name (12 + 2) and a one-byte settings chunk, and
  // there is no data chunk.
  ASSERT_EQ(empty.size(), size_t{12 + 2 + 12 + 1});
  EXPECT_EQ(empty.back(), 0);
}

TEST(PngImporterTest, SettingsChunkVariants) {
  const std::vector<uint8_t> file = read_file(suite_dir() / "basn2c08.png");
  ByteBuilderC data;
  data.u32(static_cast<uint32_t>(file.size() - 8)).raw(file.data() + 8, file.size() - 8);
  // Builds a 31-byte settings payload in which only the first two bytes vary. The gamma of 1.0 and
  // the later bytes stay fixed, so orientation is 1 and stencil blue is 3.
  auto settings = [](uint8_t mipmap, uint8_t transparency) {
    ByteBuilderC b;
    b.u8(mipmap).u8(transparency);
    const double gamma = 1.0;
    b.raw(&gamma, 8).u8(1).u8(1).u8(2).u8(3).i32(99).i32(77).u8(9).i32(5).i32(6);
    return b;
  };
  {
    GlPngImportableC glpng;
    ASSERT_EQ(load_from(glpng, ByteBuilderC().chunk(0x2000, 1, settings(0xFF, 0xFE)).chunk(0x3000, 1, data).bytes()),
              STATUS_OK);
    // Under chunk version 1, the bytes 0xFF and 0xFE read as the signed values -1 and -2.
    EXPECT_EQ(glpng.get_settings().m_i32MipmapMode, -1);
    EXPECT_EQ(glpng.get_settings().m_i32TransparencyMode, -2);
    EXPECT_EQ(glpng.get_settings().m_ui8StencilBlue, 3);
    // Decoder values replace the stored ones.
    EXPECT_EQ(glpng.get_color_type(), 2);
    EXPECT_EQ(glpng.get_width(), 32.0f);
    // Width, colour type and bits come from the decoded stream, not from the words 99, 77, 9, 5
    // and 6 stored in the settings.
    EXPECT_EQ(glpng.get_bits_per_pixel(), 24);
  }
  {
    GlPngImportableC glpng;
    ASSERT_EQ(load_from(glpng, ByteBuilderC().chunk(0x2000, 2, settings(0xFF, 0x01)).chunk(0x3000, 1, data).bytes()),
              STATUS_OK);
    // Under chunk version 2, the bytes 0xFF and 0x01 read as mipmap 0 and transparency -2, so the
    // chunk version changes how these two bytes are read.
    EXPECT_EQ(glpng.get_settings().m_i32MipmapMode, 0);
    EXPECT_EQ(glpng.get_settings().m_i32TransparencyMode, -2);
    EXPECT_EQ(glpng.get_settings().m_dGamma, 1.0);
    EXPECT_EQ(glpng.get_settings().m_i32Orientation, 1);
    EXPECT_TRUE(glpng.is_loaded());
  }
  {
    GlPngImportableC glpng;
    // Without a data chunk the load fails in both classes: glPNG has full settings, png2 only its
    // one-byte chunk.
    EXPECT_EQ(load_from(glpng, ByteBuilderC().chunk(0x2000, 1, settings(0, 0)).bytes()), STATUS_WRONG_FORMAT);
    EXPECT_STREQ(glpng.get_info(), "error loading file");
    PngImportableC png2;
    EXPECT_EQ(load_from(png2, ByteBuilderC().chunk(0x2000, 1, ByteBuilderC().u8(0)).bytes()), STATUS_WRONG_FORMAT);
  }
  {
    // A size past the chunk is a read error, with nothing allocated for it.
    ByteBuilderC lying;
    // The prefix claims 0xFFFFFFF0 bytes while only 16 bytes follow.
    lying.u32(0xFFFFFFF0u).raw(file.data() + 8, 16);
    PngImportableC png2;
    EXPECT_EQ(load_from(png2, ByteBuilderC().chunk(0x3000, 1, lying).bytes()), STATUS_READ_ERROR);
    EXPECT_FALSE(png2.is_loaded());
  }
}

TEST(PngImporterTest, WrongSignatureAndMissingFileFailTheImport) {
  TempDirC dir;
  std::vector<uint8_t> file = read_file(suite_dir() / "basn2c08.png");
  // Byte 1 of the signature is 'P', so replacing it breaks only the signature.
  file[1] = 'Q';
  GlPngImportableC glpng;
  EXPECT_FALSE(glpng.import_file(dir.write("bad.png", file).c_str(), {}));
  EXPECT_FALSE(glpng.import_file(dir.file("missing.png").c_str(), {}));
  EXPECT_STREQ(glpng.get_info(), "error loading file");
  PngImportableC png2;
  // A two-byte file is shorter than the 8-byte signature.
  EXPECT_FALSE(png2.import_file(dir.write("short.png", {0x89, 'P'}).c_str(), {}));
}

TEST(PngImporterTest, Descriptors) {
  using namespace PluginClass;
  struct CaseC {
    const ClassDescC* m_pDesc;
    uint32_t m_ui32IdB;
    const char* m_sDescription;
  };
  const CaseC cases[] = {{&GLPNG_IMPORTER_DESC, 0xea423b31, "Importer for PNG images based on glPNG"},
                         {&PNG_IMPORTER_DESC, 0xea423b32, "Importer for PNG images"}};
  for (const CaseC& c : cases) {
    const ClassKeyC id(0x12c4aa04, c.m_ui32IdB);
    EXPECT_EQ(c.m_pDesc->get_class_id(), id);
    EXPECT_STREQ(c.m_pDesc->get_name(), "PNG Image ");
    EXPECT_STREQ(c.m_pDesc->get_description(), c.m_sDescription);
    EXPECT_EQ(c.m_pDesc->get_kind(), CLASS_KIND_IMPORTER);
    EXPECT_EQ(c.m_pDesc->get_family_id().m_ui32Family, FAMILY_IMAGE_DATA);
    PluginObjectC* object = c.m_pDesc->make_object();
    auto* importable = dynamic_cast<ImageImportableC*>(object);
    ASSERT_NE(importable, nullptr);
    EXPECT_EQ(importable->get_class_id(), id);
    EXPECT_STREQ(importable->get_class_name(), "PNG Image");
    EXPECT_EQ(importable->get_default_effect(), ClassKeyC(0x18da039d, 0xa74b471f));
    // Both descriptors make objects that answer -1 to get_duration(nullptr).
    EXPECT_EQ(importable->get_duration(nullptr), -1);
    object->release();
  }
  // Same file name, different classes.
  GlPngImportableC a;
  PngImportableC b;
  const std::string path = (suite_dir() / "basn2c08.png").string();
  ASSERT_TRUE(a.import_file(path.c_str(), {}));
  ASSERT_TRUE(b.import_file(path.c_str(), {}));
  // equals needs the same class as well as the same file name.
  EXPECT_FALSE(a.equals(&b));
}

TEST(PngImporterTest, CopyKeepsSettingsAndPicture) {
  const std::string path = (suite_dir() / "basn6a08.png").string();
  ImageSettingsC settings;
  settings.m_i32TransparencyMode = 2;
  GlPngImportableC source;
  ASSERT_TRUE(source.import_file(path.c_str(), {.m_pImageSettings = &settings}));
  GlPngImportableC copy;
  copy.copy_from(&source);
  // The copy must save the same settings and stream bytes as the source, show the same information
  // line and compare equal to it.
  EXPECT_EQ(saved(copy), saved(source));
  EXPECT_STREQ(std::string(copy.get_info()).c_str(), std::string(source.get_info()).c_str());
  EXPECT_TRUE(copy.equals(&source));
}

}  // namespace
