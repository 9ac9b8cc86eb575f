#pragma once
// An "ASX Player" drawing a scene for real: Mesa under Xvfb, a 256 x 256
// window over the layout (0, 0)-(256, 256), the effect's rectangle the whole
// window. Seen through asx_build::camera, a point (x, 0, z) at distance d
// lands on pixel (128 + 128 x / d, 128 + 128 z / d). Pixels read back.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <memory>

#include "asx/asx_object_kinds.h"
#include "asx/asx_scene.h"
#include "asx_render/asx_player_effect.h"
#include "asx_render/asx_render.h"
#include "asx_scene_builder.h"
#include "device/gl_test_support.h"
#include "effects/group_test_support.h"
#include "effects/render_group.h"
#include "param/file_param.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"

struct PlayerDeleterC {
  void operator()(AsxPlayerEffectC* e) const { e->release(); }
};
using AsxPlayerPtrT = std::unique_ptr<AsxPlayerEffectC, PlayerDeleterC>;

class AsxDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = new OpenGLDeviceC();
    m_rDevices.add(m_pDevice);
    ASSERT_TRUE(open_window(*m_pDevice, 256, 256, 256, 256));
    m_pPlayer.reset(new AsxPlayerEffectC());
    set_vec2(group(ASX_GROUP_TRANSFORM), ASX_PARAM_POSITION, {128, 128});
    set_vec2(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_SIZE, {256, 256});
    set_int(group(ASX_GROUP_RENDER), RENDER_ID_CULL_FACE, 0);
  }

  ParamGroupC* group(int index) { return m_pPlayer->get_param_group(index); }
  void set_mode(int32_t mode) { set_int(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_MODE, mode); }
  void set_render(int32_t id, int32_t v) { set_int(group(ASX_GROUP_RENDER), id, v); }

  // Hands the scene to the player's "Scene" parameter (the player lists the
  // scene's groups then).
  AsxSceneC& show(std::unique_ptr<AsxSceneC> scene) {
    m_pScene = std::move(scene);
    m_rSceneFile.set_importable(m_pScene.get());
    param_of<FileParamC>(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_SCENE)->set_file(0, &m_rSceneFile);
    return *m_pScene;
  }

  // A scene with one node of `kind` on a one-vertex mesh at the origin (or
  // the quad when `quad`), material red, seen from 4 units.
  AsxObjectC& place(uint8_t kind, bool quad = false) {
    auto scene = asx_build::empty_scene();
    if (quad) {
      scene->add_mesh(asx_build::quad_mesh(1.0f, true));
    } else {
      auto* mesh = new AsxMeshC();
      mesh->add_vertex({0, 0, 0});
      scene->add_mesh(mesh);
    }
    scene->add_material(asx_build::material({1, 0, 0, 1}));
    scene->add_camera(asx_build::camera(4.0f));
    AsxObjectC* object = create_object_of_kind(kind);
    object->set_name("Kind");
    object->set_mesh_index(1);
    object->set_material_index(0);
    object->set_scale({1, 1, 1});
    scene->add_root(object);
    scene->number_all_nodes();
    show(std::move(scene));
    set_mode(ASX_MODE_DIFFUSE_OPACITY);
    return *object;
  }

  // The red cube lit by one light 4 units in front, drawn with its material
  // and lighting on; answers the light's group.
  AsxLightGroupC* show_lit_cube() {
    auto scene = asx_build::cube_scene();
    scene->add_light(asx_build::light("Omni01", {0, -4, 0}));
    AsxLightGroupC* lights = scene->get_light(0)->get_light_group();
    show(std::move(scene));
    set_mode(ASX_MODE_MATERIAL);
    set_render(RENDER_ID_LIGHTING, 1);
    return lights;
  }

  // One frame at effect time t on a black background; checks that GL
  // reported no error.
  FrameC frame(int32_t t = 0) {
    begin_frame(*m_pDevice, {0, 0, 0, 1});
    m_pPlayer->eval_and_draw(t, &m_rDevices, nullptr);
    const GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "GL error 0x" << std::hex << error;
    end_frame(*m_pDevice);
    return read_frame(*m_pDevice);
  }

  // Declared first: outlives the arrays and textures drawn with it.
  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
  std::unique_ptr<AsxSceneC> m_pScene;
  FileHandleC m_rSceneFile;
  AsxPlayerPtrT m_pPlayer;
};

// Columns of row y whose pixel is not black: first and last.
inline std::pair<int, int> lit_span(const FrameC& f, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < f.m_i32Width; ++x) {
    if (f.at(x, y) == BLACK) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

inline bool is_near(const RgbC& a, const RgbC& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
