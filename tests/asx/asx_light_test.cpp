/*
 * Tests AsxLightGroupC and AsxLightC. It checks the group's seven parameters and how evaluation
 * caches them, and that saving a loaded light reproduces the same bytes. It also loads a light
 * from hand-built chunks that carry a position but no stored group.
 */
#include "asx/asx_light.h"

#include <gtest/gtest.h>

#include "asx_test_support.h"
#include "param/color_param.h"
#include "param/float_param.h"
#include "param/int_param.h"

namespace {

TEST(AsxLightGroup, ParametersAndCache) {
  AsxLightGroupC group("Omni01");
  EXPECT_STREQ(group.get_name(), "Light: Omni01");
  // Indices 0 and 3 are used below as Enabled and Intensity, which matches this order.
  ASSERT_EQ(group.get_param_count(), 7);
  const char* names[] = {"Enabled", "Diffuse", "Specular", "Intensity", "Constant Attenuation",
                         "Linear Attenuation", "Quadratic Attenuation"};
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(group.find_param(i), nullptr) << i;
    EXPECT_STREQ(group.find_param(i)->get_name(), names[i]);
  }
  const float intensity = 2.5f;
  static_cast<FloatParamC*>(group.find_param(3))->set_value(0, &intensity);
  group.eval(0);
  EXPECT_TRUE(group.is_enabled());
  EXPECT_EQ(group.get_intensity(), 2.5f);
  // Switched off, the other values keep what they held.
  const int32_t off = 0;
  const float other = 9.0f;
  static_cast<IntParamC*>(group.find_param(0))->set_value(0, &off);
  static_cast<FloatParamC*>(group.find_param(3))->set_value(0, &other);
  group.eval(0);
  EXPECT_FALSE(group.is_enabled());
  // When disabled, eval does not refresh the cached values, so the intensity stays 2.5 rather than
  // the 9 now set.
  EXPECT_EQ(group.get_intensity(), 2.5f);
}

TEST(AsxLight, StorageRoundTrip) {
  AsxLightC light;
  light.set_name("Omni01");
  light.set_position({1, 2, 3});
  // The group must exist before its Intensity parameter can be set through get_light_group.
  light.create_light_group();
  const float intensity = 0.5f;
  static_cast<FloatParamC*>(light.get_light_group()->find_param(3))->set_value(0, &intensity);
  light.get_light_group()->set_name("Light: renamed");
  const std::vector<uint8_t> saved = asx_saved_bytes(light);
  AsxLightC loaded;
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_name(), "Omni01");
  EXPECT_EQ(loaded.get_position(), Vec3C(1, 2, 3));
  ASSERT_NE(loaded.get_light_group(), nullptr);
  EXPECT_STREQ(loaded.get_light_group()->get_name(), "Light: renamed");  // the stored head wins
  EXPECT_EQ(loaded.get_intensity(), 0.5f);  // evaluated at 0 after loading
  // Saving the loaded light gives exactly the saved bytes, so the round trip loses and reorders
  // nothing.
  EXPECT_EQ(asx_saved_bytes(loaded), saved);
}

TEST(AsxLight, OlderPositionChunk) {
  ByteBuilderC chunks;
  // A base chunk nested inside an outer one, followed by a chunk of seven floats whose first three
  // become the position.
  chunks.chunk(0x1000, 1, ByteBuilderC().chunk(0x1000, 2, ByteBuilderC().str("Spot").str("").u8(0)));
  chunks.chunk(0x1001, 1, ByteBuilderC().f32(4).f32(5).f32(6).f32(7).f32(8).f32(9).f32(10));
  AsxLightC light;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(light), STATUS_OK);
  EXPECT_EQ(light.get_position(), Vec3C(4, 5, 6));
  ASSERT_NE(light.get_light_group(), nullptr);
  // Named when it was made, before the base chunk was read.
  EXPECT_STREQ(light.get_light_group()->get_name(), "Light: ");
  // No chunk sets Enabled, so the parameter's default of 1 holds.
  EXPECT_EQ(light.get_enabled(), 1);
}

}  // namespace
