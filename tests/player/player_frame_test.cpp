// One frame through the whole path, under Mesa: the player's frame bracket,
// the layer traversal and an effect placing itself through the viewport.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/opengl_device.h"
#include "player/player.h"
#include "player/run_session.h"
#include "support/quad_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/timeline_layer.h"

namespace {

// The default 640 x 480 layout in a window of that size: a pixel a unit.
TEST(PlayerFrame, EffectsLandWhereTheLayoutSaysInDrawingOrder) {
  PlayerC player;
  ProductionC& production = player.get_production();
  production.reset();
  production.get_device_list()->add(new OpenGLDeviceC());
  CompositionC* c = production.get_composition();
  auto* layer = new TimelineLayerC(c);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(4096);
  // A red box at the origin; a green one overlapping its right half from t = 100.
  auto* red = new QuadEffectC();
  const Vec2C red_size{160, 100};
  red->m_pSize->set_value(0, &red_size);
  const RgbaColorC red_color{1, 0, 0, 1};
  red->m_pColor->set_value(0, &red_color);
  red->get_time_segment()->add_key(0);
  red->get_time_segment()->add_key(4096);
  auto* green = new QuadEffectC();
  const Vec2C green_position{80, 0};
  green->m_pPosition->set_value(0, &green_position);
  green->m_pSize->set_value(0, &red_size);
  const RgbaColorC green_color{0, 1, 0, 1};
  green->m_pColor->set_value(0, &green_color);
  green->get_time_segment()->add_key(100);
  green->get_time_segment()->add_key(4096);
  layer->add_effect(red);
  layer->add_effect(green);  // index 0: drawn last, on top
  c->add_layer(layer);

  player.set_window_size(640, 480);
  player.set_hidden_window(true);
  RunSessionC session(player);
  ASSERT_TRUE(session.is_begun());
  auto* device = dynamic_cast<OpenGLDeviceC*>(session.start());
  ASSERT_NE(device, nullptr);

  auto pixel = [&](const std::vector<uint8_t>& rgb, int w, int x, int y_from_bottom, int h) {
    const size_t i = (static_cast<size_t>(h - 1 - y_from_bottom) * w + x) * 3;
    return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  session.draw(50);
  ASSERT_TRUE(device->read_frame_rgb(rgb, w, h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  EXPECT_EQ(pixel(rgb, w, 10, 10, h), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, w, 159, 99, h), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, w, 160, 10, h), (std::vector<int>{0, 0, 0}));  // outside the red box
  EXPECT_EQ(pixel(rgb, w, 10, 100, h), (std::vector<int>{0, 0, 0}));
  device->flush();

  session.draw(100);
  ASSERT_TRUE(device->read_frame_rgb(rgb, w, h));
  EXPECT_EQ(pixel(rgb, w, 10, 10, h), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, w, 100, 10, h), (std::vector<int>{0, 255, 0}));  // green on top of red
  EXPECT_EQ(pixel(rgb, w, 200, 50, h), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(rgb, w, 250, 10, h), (std::vector<int>{0, 0, 0}));
}

}  // namespace
