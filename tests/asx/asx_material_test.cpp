/*
 * Tests AsxMaterialC. It covers how colour components are stored as bytes, and loading values and
 * an opacity track from hand-built chunks. It also covers saving the material again and having
 * evaluate take colours from tracks.
 */
#include "asx/asx_material.h"

#include <gtest/gtest.h>

#include "asx_test_support.h"

namespace {

TEST(AsxMaterial, ColourBytes) {
  struct CaseC {
    float component;
    uint8_t stored;
  };
  // The expected bytes match the component times 255, truncated after clamping to 0..1. 0.5 gives
  // 127.5, stored as 127; 0.58 gives 147.9, stored as 147; 2.0 and -1.0 clamp to 255 and 0.
  const CaseC cases[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.58f, 147}, {2.0f, 255}, {-1.0f, 0}};
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.component);
    AsxMaterialC material;
    material.set_ambient({c.component, 0, 0, 1});
    const std::vector<uint8_t> bytes = asx_saved_bytes(material);
    // Keeps the reads below in range; they expect the red byte at offset 12 and the alpha of 1 at
    // offset 15.
    ASSERT_GE(bytes.size(), 12u + 28u);
    EXPECT_EQ(bytes[12], c.stored);
    EXPECT_EQ(bytes[15], 255);
  }
}

TEST(AsxMaterial, LoadsValuesAndTracks) {
  const ByteBuilderC values = ByteBuilderC()
                                  .u8(148).u8(148).u8(148).u8(255)
                                  .u8(0).u8(51).u8(255).u8(255)
                                  .u8(1).u8(2).u8(3).u8(4)
                                  .f32(0.5f).f32(20.0f).f32(0.1f).i32(3);
  // Twelve colour bytes, three floats and one integer make 28 bytes.
  ASSERT_EQ(values.size(), 28u);
  ByteBuilderC chunks;
  chunks.chunk(0x1001, 2, values);
  ByteBuilderC opacity;
  opacity.chunk(0x2000, 1, ByteBuilderC().u8(1).f32(0.25f).i32(0).f32(0).f32(0).f32(0).f32(0).f32(0));
  chunks.chunk(0x2003, 2, opacity);
  // A chunk with this id but another version is skipped without failing the load.
  chunks.chunk(0x1001, 1, ByteBuilderC().u8(9));  // other versions are skipped
  AsxMaterialC material;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(material), STATUS_OK);
  // 148 / 255 ≈ 0.5804, hence the tolerance; an alpha byte of 255 reads back as exactly 1.
  EXPECT_NEAR(material.get_ambient().r, 0.580f, 5e-4f);
  EXPECT_EQ(material.get_ambient().a, 1.0f);
  // 51 / 255 is 0.2.
  EXPECT_FLOAT_EQ(material.get_diffuse().g, 0.2f);
  EXPECT_EQ(material.get_shine(), 20.0f);
  EXPECT_EQ(material.get_shine_factor(), 0.1f);
  ASSERT_EQ(source.reader().get_file_patch_count(), 1);
  EXPECT_EQ(source.reader().get_file_patch_index(0), 3);
  ASSERT_NE(material.get_opacity_track(), nullptr);
  EXPECT_EQ(material.get_diffuse_track(), nullptr);
  // The opacity track's single key gives 0.25 at time 100.
  material.evaluate(100);
  EXPECT_EQ(material.get_opacity(), 0.25f);
  // Saved again with the tracks it has, and without a file map the texture is -1.
  AsxMaterialC again;
  AsxChunkSourceC source2(asx_saved_bytes(material));
  ASSERT_EQ(source2.load(again), STATUS_OK);
  EXPECT_EQ(source2.reader().get_file_patch_count(), 0);
  ASSERT_NE(again.get_opacity_track(), nullptr);
  EXPECT_EQ(asx_saved_bytes(again), asx_saved_bytes(material));
}

TEST(AsxMaterial, EvaluateTakesColoursFromTracks) {
  AsxMaterialC material;
  auto diffuse = std::make_unique<AsxVectorTrackC>();
  diffuse->add_key()->set_value({0.25f, 0.5f, 0.75f});
  material.set_diffuse_track(std::move(diffuse));
  material.set_ambient({0.1f, 0.1f, 0.1f, 0.3f});
  material.evaluate(0);
  // The diffuse track sets red, green and blue, and leaves alpha at 1.
  EXPECT_EQ(material.get_diffuse(), RgbaColorC(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(material.get_ambient(), RgbaColorC(0.1f, 0.1f, 0.1f, 0.3f));  // no track: unchanged
}

}  // namespace
