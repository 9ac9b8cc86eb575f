// JPEG importers: JPEG and JPEG-2000 samples, corrupt and truncated files,
// stored payloads and information lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/jp2_decode.h"
#include "image/jpeg_decode.h"
#include "image/jpeg_importer.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "plugin/builtin_class_info.h"
#include "importer_test_support.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path data_dir() { return fs::path(KALINDRO_TEST_DATA_DIR); }

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, not an error,
// and the tests pass that empty vector on to the decoders.
std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Averages each interleaved component over all pixels: sample c of pixel p sits at p * components
// + c. For wide samples each byte counts as its own component. So a 9-bit grey picture gives one
// mean for the high byte and one for the low byte.
std::vector<double> channel_means(const RawImageC& image) {
  std::vector<double> means(image.m_ui32Components, 0.0);
  const size_t pixels = size_t{image.m_ui32Width} * image.m_ui32Height;
  for (size_t p = 0; p < pixels; ++p)
    for (uint32_t c = 0; c < image.m_ui32Components; ++c) means[c] += image.m_rData[p * image.m_ui32Components + c];
  for (double& m : means) m /= static_cast<double>(pixels);
  return means;
}

// Mean colours measured once from these files; lossy decoders may round
// differently, hence the tolerance.
struct SampleC {
  const char* m_sFile;
  uint32_t m_ui32Width;
  uint32_t m_ui32Height;
  std::vector<double> m_rMeans;  // per component of the JPEG/JPEG-2000 importer's picture
};

// Each row gives the expected width, the expected height and one mean per component. The length of
// the mean list is also the component count the test requires, so {84.69} demands a single grey
// channel and the four-entry rows demand four channels.
const SampleC SAMPLES[] = {
    {"jpeg/testorig.jpg", 227, 149, {146.42, 90.53, 81.53}},
    {"jpeg/hopper.jpg", 128, 128, {89.72, 80.08, 95.41}},
    {"jpeg/hopper_gray.jpg", 128, 128, {84.69}},
    {"jpeg/jpg-progressive.jpg", 32, 32, {127.50, 127.51, 43.83}},
    {"jpeg/jpg-size-1x1.jpg", 1, 1, {127.0, 127.0, 39.0}},
    {"jp2/goldenears.jp2", 128, 96, {104.98, 119.51, 144.29}},
    {"jp2/goldenears_gray.jp2", 128, 96, {117.99}},
    {"jp2/392-rgba.jp2", 119, 101, {141.30, 75.71, 13.57, 213.23}},
    {"jp2/rgb_trns_ycbc.j2k", 64, 64, {73.08, 175.77, 118.97, 200.46}},
    // Two bytes per sample, high byte first.
    {"jp2/16bit.cropped.j2k", 64, 64, {1.01, 126.43}},
    {"jp2/9bit.j2k", 128, 128, {0.18, 146.56}},
};

// Every sample must decode through decode_jpeg_or_jp2 to its size, with each mean within 1.0.
// decode_jpeg_rgb must then succeed exactly when detect_jp2_format reports plain JPEG, and it must
// fail for JPEG-2000.
TEST(JpegDecodeTest, SamplesDecodeToTheirSizesAndColours) {
  for (const SampleC& s : SAMPLES) {
    SCOPED_TRACE(s.m_sFile);
    const std::vector<uint8_t> file = read_file(data_dir() / s.m_sFile);
    RawImageC image;
    ASSERT_TRUE(decode_jpeg_or_jp2(file.data(), file.size(), image));
    EXPECT_EQ(image.m_ui32Width, s.m_ui32Width);
    EXPECT_EQ(image.m_ui32Height, s.m_ui32Height);
    ASSERT_EQ(image.m_ui32Components, s.m_rMeans.size());
    const std::vector<double> means = channel_means(image);
    for (size_t c = 0; c < means.size(); ++c) EXPECT_NEAR(means[c], s.m_rMeans[c], 1.0) << c;

    const bool is_jpeg = detect_jp2_format(file.data(), file.size()) == Jp2FormatE::JPEG;
    RawImageC rgb;
    EXPECT_EQ(decode_jpeg_rgb(file.data(), file.size(), rgb), is_jpeg);
    if (is_jpeg) {
      EXPECT_EQ(rgb.m_ui32Components, 3u);
      // The RGB decode is 24 bits over three components even for hopper_gray.jpg, whose own decode
      // has one component.
      EXPECT_EQ(rgb.m_ui32Depth, 24u);
      EXPECT_EQ(rgb.m_ui32Width, s.m_ui32Width);
    }
  }
}

TEST(JpegDecodeTest, GreyVersionsMatchTheLuminanceOfTheColourOnes) {
  const std::pair<const char*, const char*> pairs[] = {{"jpeg/hopper.jpg", "jpeg/hopper_gray.jpg"},
                                                       {"jp2/goldenears.jp2", "jp2/goldenears_gray.jp2"}};
  for (const auto& [colour_file, grey_file] : pairs) {
    SCOPED_TRACE(colour_file);
    const std::vector<uint8_t> colour_bytes = read_file(data_dir() / colour_file);
    const std::vector<uint8_t> grey_bytes = read_file(data_dir() / grey_file);
    RawImageC colour, grey;
    ASSERT_TRUE(decode_jpeg_or_jp2(colour_bytes.data(), colour_bytes.size(), colour));
    ASSERT_TRUE(decode_jpeg_or_jp2(grey_bytes.data(), grey_bytes.size(), grey));
    ASSERT_EQ(colour.m_ui32Width, grey.m_ui32Width);
    ASSERT_EQ(colour.m_ui32Height, grey.m_ui32Height);
    double error = 0.0;
    const size_t pixels = size_t{grey.m_ui32Width} * grey.m_ui32Height;
    for (size_t p = 0; p < pixels; ++p) {
      const uint8_t* c = &colour.m_rData[3 * p];
      // Compares the Rec. 601 luma of the colour pixel with the grey sample. Pixels are read as 3
      // bytes in the colour picture and 1 byte in the grey one, so the two decodes must have those
      // component counts.
      error += std::abs(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] - grey.m_rData[p]);
    }
    // The mean absolute difference per pixel must stay under 3 levels out of 255, not at zero.
    EXPECT_LT(error / static_cast<double>(pixels), 3.0);
  }
  // The glJPG decode of a grey JPEG repeats the grey in R, G and B.
  const std::vector<uint8_t> bytes = read_file(data_dir() / "jpeg/hopper_gray.jpg");
  RawImageC grey, rgb;
  // Here decode_jpeg_native gives the grey file one byte per pixel, which the loop below indexes
  // with p alone.
  ASSERT_TRUE(decode_jpeg_native(bytes.data(), bytes.size(), grey));
  ASSERT_TRUE(decode_jpeg_rgb(bytes.data(), bytes.size(), rgb));
  // 128 x 128 is the size of hopper_gray.jpg listed in SAMPLES.
  for (size_t p = 0; p < size_t{128} * 128; ++p)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb.m_rData[3 * p + c], grey.m_rData[p]);
}

TEST(JpegDecodeTest, WideSamplesAreWrittenHighByteFirst) {
  const std::vector<uint8_t> file = read_file(data_dir() / "jp2/9bit.j2k");
  RawImageC image;
  ASSERT_TRUE(decode_jpeg_or_jp2(file.data(), file.size(), image));
  ASSERT_EQ(image.m_ui32Components, 2u);
  uint8_t highest = 0;
  // Looks only at the first byte of each two-byte pixel, which is the high byte.
  for (size_t p = 0; p < size_t{128} * 128; ++p) highest = std::max(highest, image.m_rData[2 * p]);
  EXPECT_EQ(highest, 1);  // 9-bit samples: the high byte is 0 or 1
}

// Files that must be refused.
const char* const BROKEN[] = {
    "jpeg/jpg-cmyk-1.jpg",  // CMYK has no RGB conversion
    "jpeg/corrupt/derive-huffman-codes-overflow.jpg",
    "jpeg/corrupt/empty.jpg",
    "jpeg/corrupt/invalid-dimensions.jpg",
    "jpeg/corrupt/max_size.jpg",
    "jpeg/corrupt/missing-frame-image-1410.jpg",
    "jpeg/corrupt/missing-sof.jpg",
    "jpeg/corrupt/missing-sos.jpg",
    "jpeg/corrupt/null_height.jpg",
    "jp2/corrupt/00124-jasper-nullptr-jp2_cdef_destroy.jp2",
    "jp2/corrupt/00r1_graya_la.jp2",
    "jp2/corrupt/11_crash.jpc",
    "jp2/corrupt/PoC1.jpc",
    "jp2/corrupt/bitwiser-codestreamheader-corrupted-xsiz-10918.jp2",
    "jp2/corrupt/empty.jp2",
    "jp2/corrupt/poc_2.jp2",
    "jp2/corrupt/sigsegv.jp2",
    "jp2/corrupt/truncated_at_byte_5000.jp2",
    "jp2/corrupt/unbound_variable.jp2",
    "jp2/corrupt/unknown_mode.j2k",
    "jp2/corrupt/zero_height.j2k",
};

// Each file must fail both import_file and a load from stored chunks in the JPEG/JPEG-2000
// importer. After that it must show the error text, no data and a texture width of 0. The glJPG
// importer is checked only through import_file.
TEST(JpegImporterTest, BrokenFilesFailCleanlyInBothImporters) {
  for (const char* name : BROKEN) {
    SCOPED_TRACE(name);
    const fs::path path = data_dir() / name;
    const std::vector<uint8_t> file = read_file(path);
    JpgJp2ImportableC plain;
    EXPECT_FALSE(plain.import_file(path.string().c_str(), {}));
    EXPECT_STREQ(plain.get_info(), "error loading file");
    EXPECT_EQ(plain.get_data(), nullptr);
    // stored_picture_chunks wraps the raw file bytes as a well-formed payload. The chunks
    // themselves read correctly, so the decoder's refusal must surface as STATUS_WRONG_FORMAT.
    EXPECT_EQ(load_from(plain, stored_picture_chunks("x.jpg", file)), STATUS_WRONG_FORMAT);
    EXPECT_STREQ(plain.get_info(), "error loading file");
    EXPECT_EQ(plain.get_texture_width(), 0);

    JpgImportableC gljpg;
    EXPECT_FALSE(gljpg.import_file(path.string().c_str(), {}));
    EXPECT_STREQ(gljpg.get_info(), "error loading file");
    EXPECT_EQ(gljpg.get_data(), nullptr);
  }
}

TEST(JpegImporterTest, DamagedFilesEitherFailOrGiveAWholePicture) {
  // JPEG decoders fill what is missing; JPEG-2000 ones refuse.
  struct CaseC {
    const char* m_sFile;
    bool m_bMayDecode;
  };
  for (const CaseC& c : {CaseC{"jpeg/hopper.jpg", true}, CaseC{"jpeg/jpg-progressive.jpg", true},
                         CaseC{"jp2/goldenears.jp2", false}, CaseC{"jp2/rgb_trns_ycbc.j2k", false}}) {
    const std::vector<uint8_t> file = read_file(data_dir() / c.m_sFile);
    RawImageC whole;
    ASSERT_TRUE(decode_jpeg_or_jp2(file.data(), file.size(), whole));
    // Five lengths, from two header bytes up to three bytes short of the whole file. A JPEG may
    // succeed or fail at any of them, but a success must be a whole picture.
    for (size_t cut : {size_t{2}, size_t{16}, size_t{200}, file.size() / 2, file.size() - 3}) {
      SCOPED_TRACE(std::string(c.m_sFile) + " cut at " + std::to_string(cut));
      const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
      RawImageC image;
      const bool ok = decode_jpeg_or_jp2(part.data(), part.size(), image);
      if (!c.m_bMayDecode) {
        EXPECT_FALSE(ok);
      }
      if (ok) {
        EXPECT_EQ(image.m_ui32Width, whole.m_ui32Width);
        // Equal buffer sizes show that the missing part was filled in and the picture was not
        // shortened.
        EXPECT_EQ(image.m_rData.size(), whole.m_rData.size());
      }
    }
  }
  // These files only have to be handled without a crash. When the glJPG import reports success, it
  // must also expose data.
  for (const char* name : {"jpeg/corrupt/truncated_jpeg.jpg", "jpeg/corrupt/partial_progressive.jpg",
                           "jpeg/corrupt/extraneous-data.jpg", "jpeg/corrupt/dc-predictor-overflow.jpg"}) {
    SCOPED_TRACE(name);
    JpgImportableC gljpg;
    if (gljpg.import_file((data_dir() / name).string().c_str(), {})) {
      EXPECT_NE(gljpg.get_data(), nullptr);
    }
  }
}

// Copies rows from last to first. The test `y-- > 0` checks before it decrements, so y runs from
// height - 1 down to 0, and a picture of height 0 gives an empty vector.
std::vector<uint8_t> bottom_up(const RawImageC& image) {
  std::vector<uint8_t> out;
  const size_t row = image.get_row_bytes();
  for (uint32_t y = image.m_ui32Height; y-- > 0;)
    out.insert(out.end(), image.m_rData.begin() + static_cast<long>(y * row),
               image.m_rData.begin() + static_cast<long>((y + 1) * row));
  return out;
}

// Both importers must hold the same bytes as decode_jpeg_rgb's picture with its rows reversed. The
// comparison covers all 128 x 128 x 3 bytes.
TEST(JpegImporterTest, PicturesAreStoredBottomRowFirst) {
  const std::string path = (data_dir() / "jpeg/hopper.jpg").string();
  const std::vector<uint8_t> file = read_file(path);
  RawImageC rgb;
  ASSERT_TRUE(decode_jpeg_rgb(file.data(), file.size(), rgb));
  const std::vector<uint8_t> rows = bottom_up(rgb);

  JpgImportableC gljpg;
  ASSERT_TRUE(gljpg.import_file(path.c_str(), {}));
  ASSERT_NE(gljpg.get_data(), nullptr);
  EXPECT_EQ(std::memcmp(gljpg.get_data(), rows.data(), rows.size()), 0);
  EXPECT_EQ(gljpg.get_bits_per_pixel(), 24);

  JpgJp2ImportableC plain;
  ASSERT_TRUE(plain.import_file(path.c_str(), {}));
  ASSERT_NE(plain.get_data(), nullptr);
  EXPECT_EQ(std::memcmp(plain.get_data(), rows.data(), rows.size()), 0);
}

// Each line gives the type, width x height x bits, a source size in KB, the memory estimate in KB
// and the texture size; glJPG adds the level count and the transparency mode. A grey JPEG is RGB
// 24 in glJPG but ALPHA 8 in the plain importer, 128 x 128 x 1 = 16.00KB. The JPEG-2000 rows have
// no glJPG line, so glJPG must refuse them. The 16-bit file reads "?" with 64 x 64 x 2 = 8.00KB.
TEST(JpegImporterTest, InformationLines) {
  struct CaseC {
    const char* m_sFile;
    int32_t m_i32Mipmap;
    int32_t m_i32Transparency;
    const char* m_sGlJpg;  // null: not a JPEG
    const char* m_sPlain;
  };
  const CaseC cases[] = {
      {"jpeg/hopper.jpg", 0, -1, "RGB 128x128x24 | 6.26KB | 48.00KB | 128x128 M:1 T:SOLID",
       "RGB 128x128x24 | 6.26KB | 48.00KB | 128x128"},
      // 256 x 256 fitted in the mode pipeline, 256 x 128 in the plain one;
      // 192 KB + 48 + 12 + 3 + 0.75 + ... over nine levels.
      {"jpeg/testorig.jpg", -1, 1, "RGB 227x149x24 | 5.63KB | 256.00KB | 256x256 M:9 T:BLEND1",
       "RGB 227x149x24 | 5.63KB | 96.00KB | 256x128"},
      {"jpeg/hopper_gray.jpg", 0, 0, "RGB 128x128x24 | 5.23KB | 48.00KB | 128x128 M:1 T:STENCIL",
       "ALPHA 128x128x8 | 5.23KB | 16.00KB | 128x128"},
      {"jp2/goldenears.jp2", 0, -1, nullptr, "RGB 128x96x24 | 17.88KB | 48.00KB | 128x128"},
      {"jp2/392-rgba.jp2", 0, -1, nullptr, "RGBA 119x101x32 | 13.77KB | 64.00KB | 128x128"},
      {"jp2/16bit.cropped.j2k", 0, -1, nullptr, "? 64x64x16 | 3.79KB | 8.00KB | 64x64"},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sFile);
    const std::string path = (data_dir() / c.m_sFile).string();
    ImageSettingsC settings;
    settings.m_i32MipmapMode = c.m_i32Mipmap;
    settings.m_i32TransparencyMode = c.m_i32Transparency;
    JpgImportableC gljpg;
    // The designated initialiser sets only m_pImageSettings; the plain importer below gets the
    // default options.
    EXPECT_EQ(gljpg.import_file(path.c_str(), {.m_pImageSettings = &settings}), c.m_sGlJpg != nullptr);
    EXPECT_STREQ(gljpg.get_info(), c.m_sGlJpg != nullptr ? c.m_sGlJpg : "error loading file");
    JpgJp2ImportableC plain;
    ASSERT_TRUE(plain.import_file(path.c_str(), {}));
    EXPECT_STREQ(plain.get_info(), c.m_sPlain);
  }
}

// Each importable answers get_info from its own text: two answers held at
// once (one expression, two objects of one class) stay apart.
TEST(JpegImporterTest, InfoTextsOfTwoObjectsDoNotShareABuffer) {
  JpgJp2ImportableC small, large;
  ASSERT_TRUE(small.import_file((data_dir() / "jpeg/hopper.jpg").string().c_str(), {}));
  ASSERT_TRUE(large.import_file((data_dir() / "jpeg/testorig.jpg").string().c_str(), {}));
  // Both pointers are taken before either is compared. A text shared between the two objects would
  // therefore show the second line twice.
  const char* first = small.get_info();
  const char* second = large.get_info();
  EXPECT_STREQ(first, "RGB 128x128x24 | 6.26KB | 48.00KB | 128x128");
  EXPECT_STREQ(second, "RGB 227x149x24 | 5.63KB | 96.00KB | 256x128");
  JpgImportableC gl_small, gl_large;
  ASSERT_TRUE(gl_small.import_file((data_dir() / "jpeg/hopper.jpg").string().c_str(), {}));
  ASSERT_TRUE(gl_large.import_file((data_dir() / "jpeg/testorig.jpg").string().c_str(), {}));
  // The glJPG lines are only required to differ, which they can do only if each object keeps its
  // own text.
  EXPECT_STRNE(gl_small.get_info(), gl_large.get_info());
}

TEST(JpegImporterTest, PayloadsSaveWhatTheyLoad) {
  const std::vector<uint8_t> file = read_file(data_dir() / "jpeg/hopper.jpg");
  ByteBuilderC data;
  data.u32(static_cast<uint32_t>(file.size())).raw(file.data(), file.size());
  // mipmap 0, BLEND1, stencil black, two reserved words, 64 x 64 before fitting.
  ByteBuilderC settings;
  // The settings payload is five bytes and four 32-bit words, 5 + 16 = 21 bytes, which is the size
  // counted for the settings chunk at the end of this test.
  settings.u8(0).u8(1).u8(0).u8(0).u8(0).i32(-123456).i32(0x7eadbeef).i32(64).i32(64);
  const std::vector<uint8_t> chunks = ByteBuilderC()
                                          .chunk(0x1000, 1, ByteBuilderC().str("hopper.jpg"))
                                          .chunk(0x2000, 1, settings)
                                          .chunk(0x3000, 1, data)
                                          .bytes();
  JpgImportableC gljpg;
  ASSERT_EQ(load_from(gljpg, chunks), STATUS_OK);
  EXPECT_EQ(gljpg.get_settings().m_i32MipmapMode, 0);
  EXPECT_EQ(gljpg.get_settings().m_i32TransparencyMode, 1);
  // The width of 128 comes from decoding the file, not from the stored 64.
  EXPECT_EQ(gljpg.get_width(), 128.0f);
  const std::vector<uint8_t> first = saved(gljpg);
  // The same chunks, with the sizes the decoder found.
  std::vector<uint8_t> expected = chunks;
  // Finds the offset of the stored width. The name chunk takes a 12-byte header, a 2-byte length
  // and the 10 bytes of "hopper.jpg". The settings chunk adds a 12-byte header, then five bytes
  // and two words (5 + 8 = 13). That makes 49, and width and height are the two words that follow.
  const size_t sizes_at = 12 + 2 + 10 + 12 + 13;
  const int32_t size128 = 128;
  // The expected bytes replace the stored 64 x 64 with the decoded 128 x 128. Everything else must
  // be saved back unchanged, including the two reserved words.
  std::memcpy(&expected[sizes_at], &size128, 4);
  std::memcpy(&expected[sizes_at + 4], &size128, 4);
  EXPECT_EQ(first, expected);
  JpgImportableC reloaded;
  // A reload of the saved bytes must save them again byte for byte, and so must a copy of that
  // reload.
  ASSERT_EQ(load_from(reloaded, first), STATUS_OK);
  EXPECT_EQ(saved(reloaded), first);
  JpgImportableC copy;
  copy.copy_from(&reloaded);
  EXPECT_EQ(saved(copy), first);

  for (const char* name : {"jpeg/hopper.jpg", "jp2/goldenears.jp2"}) {
    const std::string path = (data_dir() / name).string();
    JpgJp2ImportableC plain;
    ASSERT_TRUE(plain.import_file(path.c_str(), {}));
    const std::vector<uint8_t> plain_bytes = saved(plain);
    const std::vector<uint8_t> whole = read_file(path);
    // The plain save has three chunks. The name chunk is 12 + 2 + the path length, since the name
    // saved is the full path given to import_file. The settings chunk is 12 + 1. The data chunk is
    // 12 + a 4-byte size + the whole file.
    ASSERT_EQ(plain_bytes.size(), 12 + 2 + path.size() + 13 + 16 + whole.size());
    EXPECT_EQ(std::memcmp(plain_bytes.data() + plain_bytes.size() - whole.size(), whole.data(), whole.size()), 0);
    JpgJp2ImportableC plain_reloaded;
    ASSERT_EQ(load_from(plain_reloaded, plain_bytes), STATUS_OK);
    EXPECT_EQ(saved(plain_reloaded), plain_bytes);
    // Copies both texts into strings before comparing, so the check does not depend on how long
    // each get_info pointer stays valid.
    EXPECT_STREQ(std::string(plain_reloaded.get_info()).c_str(), std::string(plain.get_info()).c_str());
  }

  JpgImportableC without_data;
  // Settings without a data chunk fail to load. The importable still saves an empty name (12 + 2)
  // and the 21-byte settings chunk, and it writes no data chunk.
  EXPECT_EQ(load_from(without_data, ByteBuilderC().chunk(0x2000, 1, settings).bytes()), STATUS_WRONG_FORMAT);
  EXPECT_EQ(saved(without_data).size(), size_t{12 + 2 + 12 + 21});
}

// A glJPG payload whose file does not decode keeps the sizes its settings
// chunk stored, so an effect still places a quad of the picture's size.
TEST(JpegImporterTest, FailedDecodeKeepsTheStoredSizes) {
  const std::vector<uint8_t> file = read_file(data_dir() / "jpeg/hopper.jpg");
  ByteBuilderC settings;
  // Transparency byte 0xFF. The last two words store the size 48 x 20 that must survive the failed
  // decode.
  settings.u8(0).u8(0xFF).u8(0).u8(0).u8(0).i32(0).i32(0).i32(48).i32(20);
  ByteBuilderC truncated;
  // The size prefix of 40 matches the 40 bytes that follow, so the chunk reads whole and only the
  // decode fails.
  truncated.u32(40).raw(file.data(), 40);
  struct CaseC {
    const char* m_sName;
    std::vector<uint8_t> m_rChunks;
  } cases[] = {
      {"truncated file", ByteBuilderC().chunk(0x2000, 1, settings).chunk(0x3000, 1, truncated).bytes()},
      {"no file", ByteBuilderC().chunk(0x2000, 1, settings).bytes()},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    JpgImportableC gljpg;
    EXPECT_EQ(load_from(gljpg, c.m_rChunks), STATUS_WRONG_FORMAT);
    EXPECT_FALSE(gljpg.has_picture());
    EXPECT_STREQ(gljpg.get_info(), "error loading file");
    EXPECT_EQ(gljpg.get_width(), 48.0f);
    EXPECT_EQ(gljpg.get_height(), 20.0f);
  }
}

// Both descriptors use the name "JPG Image " with a trailing space, while the objects they make
// answer "JPG Image" without it. The JPEG-2000 descriptor lists six extensions against three for
// glJPG. A fresh object has no picture, so it answers the error text.
TEST(JpegImporterTest, Descriptors) {
  using namespace PluginClass;
  struct CaseC {
    const ClassDescC* m_pDesc;
    uint32_t m_ui32IdA;
    uint32_t m_ui32IdB;
    const char* m_sDescription;
    int m_iExtensions;
  };
  const CaseC cases[] = {
      {&JPG_IMPORTER_DESC, 0x12c4aa06, 0xea423b32, "Importer for JPG images based on glJPG", 3},
      {&JPG_JP2_IMPORTER_DESC, 0x12c4aa04, 0xea423b33, "Importer for JPG and JPEG-2000 images", 6},
  };
  for (const CaseC& c : cases) {
    const ClassKeyC id(c.m_ui32IdA, c.m_ui32IdB);
    EXPECT_EQ(c.m_pDesc->get_class_id(), id);
    EXPECT_STREQ(c.m_pDesc->get_name(), "JPG Image ");
    EXPECT_STREQ(c.m_pDesc->get_description(), c.m_sDescription);
    EXPECT_EQ(c.m_pDesc->get_extension_count(), c.m_iExtensions);
    // make_object hands out an object that the test itself releases at the end of each round.
    PluginObjectC* object = c.m_pDesc->make_object();
    auto* importable = dynamic_cast<ImageImportableC*>(object);
    ASSERT_NE(importable, nullptr);
    EXPECT_EQ(importable->get_class_id(), id);
    EXPECT_STREQ(importable->get_class_name(), "JPG Image");
    EXPECT_EQ(importable->get_family_id().m_ui32Family, FAMILY_IMAGE_DATA);
    EXPECT_EQ(importable->get_default_effect(), ClassKeyC(0x18da039d, 0xa74b471f));
    EXPECT_STREQ(importable->get_info(), "error loading file");
    object->release();
  }
  TempDirC dir;
  JpgImportableC gljpg;
  // TempDirC gives a directory where missing.jpg was never written, so the import has no file to
  // open.
  EXPECT_FALSE(gljpg.import_file(dir.file("missing.jpg").c_str(), {}));
}

}  // namespace
