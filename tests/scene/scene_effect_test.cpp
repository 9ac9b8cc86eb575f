// The Scene Effect's rectangle: its size from the scene, its placement,
// its box and hit test, and the parameters it declares.
#include "scene/scene_effect.h"

#include <gtest/gtest.h>

#include "effects/group_test_support.h"
#include "param/file_param.h"
#include "scene/scene_test_support.h"

namespace {

// One row of the placement table: the expected box is the unscaled rectangle (the scene's size, or
// 50 x 50 without one) scaled, then centred on the position.
struct PlacementCaseC {
  const char* m_sName;
  bool m_bWithScene;
  Vec2C m_rPosition;
  Vec2C m_rScale;
  Rect2C m_rBox;
};

// Worked row: 640 x 480 at scale 2 is 1280 x 960, and centring it on (320, 240) gives (320 - 640,
// 240 - 480) = (-320, -240) to (960, 720).
TEST(SceneEffect, TheRectangleIsTheSceneScaledThenMoved) {
  SceneFileC scene(640, 480);
  const PlacementCaseC cases[] = {
      {"no scene: 50 x 50 around the position", false, {100, 60}, {1, 1}, {{75, 35}, {125, 85}}},
      {"no scene, scaled", false, {0, 0}, {2, 0.5f}, {{-50, -12.5f}, {50, 12.5f}}},
      {"640 x 480 at scale 2 gives 1280 x 960", true, {320, 240}, {2, 2}, {{-320, -240}, {960, 720}}},
      {"mirrored: the box stays ordered", true, {0, 0}, {-1, 1}, {{-320, -240}, {320, 240}}},
  };
  for (const PlacementCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    SceneEffectC effect;
    set_vec2(effect.get_param_group(0), 0, c.m_rPosition);
    set_vec2(effect.get_param_group(0), 1, c.m_rScale);
    // Without a scene file the effect falls back to its 50 x 50 rectangle, so with scale (2, 0.5)
    // it becomes 100 x 25 around (0, 0).
    if (c.m_bWithScene) param_of<FileParamC>(effect.get_param_group(1), 0)->set_file(0, scene.file());
    // With no device or context, this call still fills in the box and the transform read below.
    effect.eval_and_draw(0, nullptr, nullptr);
    EXPECT_EQ(effect.get_bounding_box(), c.m_rBox);
    const auto* m = static_cast<const Affine2C*>(effect.get_transform());
    // The transform is only scale and move: no rotation or shear terms.
    EXPECT_EQ(*m, Affine2C({c.m_rScale.x, 0}, {0, c.m_rScale.y}, c.m_rPosition));
    EXPECT_TRUE(effect.hit_test(c.m_rPosition));
    // One unit past the box's max corner lies outside even when mirrored, because the box is kept
    // with min below max.
    EXPECT_FALSE(effect.hit_test(c.m_rBox.max + Vec2C(1, 1)));
  }
}

TEST(SceneEffect, AcceptsOnlySceneFilesAndOffersPositionAndScale) {
  SceneEffectC effect;
  SceneFileC scene(64, 64);
  auto picture = picture_of(scene.file());
  const std::unique_ptr<FileHandleC> picture_file = handle_for(picture.get());
  auto* file = param_of<FileParamC>(effect.get_param_group(1), 0);
  // A "Scene to Image" file is refused, so the parameter stays empty until a real scene is
  // offered.
  effect.set_default_file(0, picture_file.get());
  EXPECT_EQ(file->get_file_at(0), nullptr);
  effect.set_default_file(0, scene.file());
  EXPECT_EQ(file->get_file_at(0), scene.file());

  ParamGroupC* transform = effect.get_param_group(0);
  EXPECT_EQ(effect.get_default_param(DEFAULT_PARAM_POSITION), transform->find_param(0));
  EXPECT_EQ(effect.get_default_param(DEFAULT_PARAM_SCALE), transform->find_param(1));
  EXPECT_EQ(effect.get_default_param(DEFAULT_PARAM_ROTATION), nullptr);
  EXPECT_EQ(effect.get_default_param(DEFAULT_PARAM_PIVOT), nullptr);
  EXPECT_EQ(effect.get_param_group(2), nullptr);
  EXPECT_EQ(effect.param_changed(0, 0, 0), 0);

  // "Clear Layout" is a clamped choice of Off and On, On by default.
  auto* clear = param_of<IntParamC>(effect.get_param_group(1), 1);
  ASSERT_NE(clear, nullptr);
  int32_t value = -1;
  clear->get_value(0, &value);
  EXPECT_EQ(value, 1);
  // 7 lies past the two labels; it reads back as 1 (On), the top of the range.
  const int32_t too_big = 7;
  clear->set_value(0, &too_big);
  clear->get_value(0, &value);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(clear->get_label_count(), 2);
  EXPECT_STREQ(clear->get_label_name(0), "Off");
  EXPECT_STREQ(clear->get_label_name(1), "On");
}

}  // namespace
