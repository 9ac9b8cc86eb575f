/*
 * Plugin effect that draws an ASX scene inside a placed rectangle. The constructor builds five
 * fixed parameter groups, each added with a chunk id, and bind_params caches their parameters. On
 * each frame, eval_and_draw evaluates placement, scene time, camera, mode, the render and border
 * groups and fog, sets an orthographic viewport, draws the border, then draws the scene. The
 * scene's light groups and node attribute groups are exposed as extra parameter groups after the
 * fixed ones; they are listed again whenever the Scene parameter changes and once on the first
 * draw after a load. Changes in the Attributes group reach attributes_changed before the base
 * group handles them.
 */
#include "asx_render/asx_player_effect.h"

#include <GL/gl.h>

#include <cmath>

#include "asx/asx_attribute_group.h"
#include "asx/asx_camera.h"
#include "asx/asx_light.h"
#include "asx/asx_scene.h"
#include "asx/asx_time_context.h"
#include "asx_render/asx_render.h"
#include "device/device_driver.h"
#include "device/viewport.h"
#include "effects/border_group.h"
#include "effects/render_group.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/builtin_class_info.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"
#include "timeline/time_base.h"

namespace PluginClass {
SimpleClassDescC<AsxPlayerEffectC> ASX_PLAYER_EFFECT_DESC{ASX_PLAYER_EFFECT_CLASS_INFO};
}

namespace {

// Each fixed group is added with one of these ids in the constructor.
constexpr uint32_t TRANSFORM_CHUNK = 0x2000;
constexpr uint32_t ATTRIBUTES_CHUNK = 0x3000;
constexpr uint32_t RENDER_CHUNK = 0x4000;
constexpr uint32_t FOG_CHUNK = 0x5000;
constexpr uint32_t BORDER_CHUNK = 0x6000;

// Label i names Mode value i; the constructor adds all nine, matching the Mode range 0..8.
constexpr const char* MODE_LABELS[] = {"VA Wireframe (colored)",   "VA Wireframe (wirecolor)",
                                       "VA Wireframe (fill+wirecolor)", "VA Material",
                                       "VA Cartoon",               "Flat",
                                       "Material+Vertex Color",    "Vertex Color",
                                       "VA Diffuse+Opacity"};
constexpr const char* FOG_LABELS[] = {"Disabled", "GL_LINEAR", "GL_EXP", "GL_EXP2"};
// Parallel to FOG_LABELS: Fog Mode 0..3 maps to a GL fog mode, with 0 for disabled.
constexpr uint32_t FOG_MODES_GL[] = {0, GL_LINEAR, GL_EXP, GL_EXP2};

// "Attributes": its changes reach the player before the usual forwarding.
class AsxPlayerAttributesC : public ParamListGroupC {
 public:
  AsxPlayerAttributesC(EffectC* effect, const char* name, int32_t group_id)
      : ParamListGroupC(effect, name, group_id) {}
  // Creates another group of this class with the same effect, name and id, so the new group also
  // forwards to the player.
  AsxPlayerAttributesC* create() const override {
    return new AsxPlayerAttributesC(get_effect(), get_name(), get_group_id());
  }
  int notify_changed(int32_t param_id, int32_t time) override {
    // When the owning effect is not a player, dynamic_cast yields null and only the base handling
    // runs.
    if (auto* player = dynamic_cast<AsxPlayerEffectC*>(get_effect())) player->attributes_changed(param_id, time);
    return ParamListGroupC::notify_changed(param_id, time);
  }
};

template <typename T>
T* param_of(const ParamGroupC* group, int32_t id) {
  // Gives null for a missing group or for a parameter of another type; value_at then falls back.
  return group ? dynamic_cast<T*>(group->find_param(id)) : nullptr;
}

template <typename ParamT, typename ValueT>
ValueT value_at(const ParamT* param, int32_t t, ValueT fallback) {
  // The fallback is returned unchanged when the parameter is null. For example, a missing FPS
  // parameter gives 10 at each call site.
  if (param) param->get_value(t, &fallback);
  return fallback;
}

void add_node_groups(AsxNodeC* node, std::vector<ParamGroupC*>& out, int depth) {
  // Preorder walk: a node's group comes before its children's. Roots are at depth 0, and nodes
  // deeper than ASX_MAX_TREE_DEPTH are skipped together with their subtrees.
  if (!node || depth > ASX_MAX_TREE_DEPTH) return;
  if (AsxAttributeGroupC* group = node->get_attribute_group()) out.push_back(group);
  for (int i = 0; i < node->get_child_count(); ++i) add_node_groups(node->get_child(i), out, depth + 1);
}

// Scene time: frames at `fps` since the effect started, in scene ticks. A
// frame count past the int32 range stays at its end instead of wrapping.
int32_t scene_ticks_at(const AsxSceneC& scene, int32_t t, int32_t fps, const TimeBaseC* time_base) {
  int32_t ticks_per_frame = 0, first_frame = 0;
  scene.get_timing(nullptr, &ticks_per_frame, &first_frame, nullptr);
  const TimeBaseC& base = time_base ? *time_base : asx_default_time_base();
  const double frames = base.from_ticks(t, fps);
  // trunc applies to the tick product, not to the frame count. For example, 2.53 frames at 160
  // ticks per frame gives trunc(404.8) = 404; with first_frame 10, adding 1600 gives 2004.
  const double ticks = std::trunc(frames * ticks_per_frame) + static_cast<double>(ticks_per_frame) * first_frame;
  // NaN or infinite results give 0 rather than entering the clamp.
  if (!std::isfinite(ticks)) return 0;
  return static_cast<int32_t>(std::fmax(std::fmin(ticks, 2147483647.0), -2147483648.0));
}

}  // namespace

AsxPlayerEffectC::AsxPlayerEffectC() {
  // Groups are added before any parameter is created, and bind_params runs last, once every
  // parameter exists.
  auto* t = new ParamListGroupC(this, "Transform", ASX_GROUP_TRANSFORM);
  auto* a = new AsxPlayerAttributesC(this, "Attributes", ASX_GROUP_ATTRIBUTES);
  auto* f = new ParamListGroupC(this, "Fog", ASX_GROUP_FOG);
  add_group(t, TRANSFORM_CHUNK);
  add_group(a, ATTRIBUTES_CHUNK);
  add_group(new RenderGroupC(this, ASX_GROUP_RENDER), RENDER_CHUNK);
  add_group(f, FOG_CHUNK);
  add_group(new BorderGroupC(this, ASX_GROUP_BORDER), BORDER_CHUNK);

  t->add_param(new Vec2ParamC(t, "Position", {0, 0}, ASX_PARAM_POSITION, PARAM_STYLE_POSITION, true, {0, 0}, {0, 0},
                              0.1f));
  t->add_param(new Vec2ParamC(t, "Scale", {1, 1}, ASX_PARAM_SCALE, PARAM_STYLE_SCALE, true, {0, 0}, {0, 0}, 0.01f));

  // These defaults match the fallbacks passed to value_at elsewhere (320 by 200, 10 FPS, the fog
  // values); keep them in step.
  a->add_param(new Vec2ParamC(a, "Size", {320, 200}, ASX_PARAM_SIZE, PARAM_STYLE_PLAIN, true, {0, 0}, {0, 0}, 1.0f));
  a->add_param(new IntParamC(a, "FPS", 10, ASX_PARAM_FPS, PARAM_STYLE_PLAIN, false, 0, 0, 1));
  // The starting range is 0..1; list_exposed_groups replaces it with one based on the scene's
  // camera count.
  a->add_param(new IntParamC(a, "Camera", 0, ASX_PARAM_CAMERA, PARAM_STYLE_CHOICE, true, 0, 1, 1));
  auto* mode = new IntParamC(a, "Mode", 0, ASX_PARAM_MODE, PARAM_STYLE_CHOICE, true, 0, 8, 1);
  for (int i = 0; i < 9; ++i) mode->add_label(i, MODE_LABELS[i]);
  a->add_param(mode);
  a->add_param(new ColorParamC(a, "Wireframe Color", {1, 1, 1, 1}, ASX_PARAM_WIRE_COLOR, PARAM_STYLE_COLOR, true));
  a->add_param(new FileParamC(a, "Scene", ClassFamilyIdC(FAMILY_SCENE_DATA), ASX_SCENE_IMPORTER_CLASS_ID,
                              ASX_PARAM_SCENE, PARAM_STYLE_FILE, true));

  auto* fog_mode = new IntParamC(f, "Mode", 0, ASX_PARAM_FOG_MODE, PARAM_STYLE_CHOICE, true, 0, 3, 1);
  for (int i = 0; i < 4; ++i) fog_mode->add_label(i, FOG_LABELS[i]);
  f->add_param(fog_mode);
  f->add_param(new ColorParamC(f, "Color", {1, 1, 1, 1}, ASX_PARAM_FOG_COLOR, PARAM_STYLE_COLOR, true));
  f->add_param(new FloatParamC(f, "Density", 0.05f, ASX_PARAM_FOG_DENSITY, PARAM_STYLE_PLAIN, true, 0, 0, 0.01f));
  f->add_param(new FloatParamC(f, "Start", 100.0f, ASX_PARAM_FOG_START, PARAM_STYLE_PLAIN, true, 0, 0, 0.01f));
  f->add_param(new FloatParamC(f, "End", 1000.0f, ASX_PARAM_FOG_END, PARAM_STYLE_PLAIN, true, 0, 0, 0.01f));
  bind_params();
}

// The exposed groups are the scene's, and the scene may be gone before the
// effect (a project releases its files in list order): they are not touched.
AsxPlayerEffectC::~AsxPlayerEffectC() = default;

void AsxPlayerEffectC::release_exposed_groups() {
  // Still listed groups are alive (the scene is asked again right after):
  // they stop reporting to this effect unless it lists them again.
  for (auto* list : {&m_rLightGroups, &m_rNodeGroups}) {
    for (ParamGroupC* group : *list) {
      // Only groups currently reporting to this effect are detached; groups already handed to
      // another effect are left as they are.
      if (group->get_effect() == this) group->set_effect(nullptr);
    }
    list->clear();
  }
}

void AsxPlayerEffectC::bind_params() {
  // Calls the base lookup directly, bypassing this class's override, which also serves the exposed
  // groups.
  const ParamGroupC* t = GroupedEffectC::get_param_group(ASX_GROUP_TRANSFORM);
  const ParamGroupC* a = GroupedEffectC::get_param_group(ASX_GROUP_ATTRIBUTES);
  const ParamGroupC* f = GroupedEffectC::get_param_group(ASX_GROUP_FOG);
  m_pPosition = param_of<Vec2ParamC>(t, ASX_PARAM_POSITION);
  m_pScale = param_of<Vec2ParamC>(t, ASX_PARAM_SCALE);
  m_pSize = param_of<Vec2ParamC>(a, ASX_PARAM_SIZE);
  m_pFps = param_of<IntParamC>(a, ASX_PARAM_FPS);
  m_pCameraParam = param_of<IntParamC>(a, ASX_PARAM_CAMERA);
  m_pModeParam = param_of<IntParamC>(a, ASX_PARAM_MODE);
  m_pWireColor = param_of<ColorParamC>(a, ASX_PARAM_WIRE_COLOR);
  m_pScene = param_of<FileParamC>(a, ASX_PARAM_SCENE);
  m_pFogMode = param_of<IntParamC>(f, ASX_PARAM_FOG_MODE);
  m_pFogColor = param_of<ColorParamC>(f, ASX_PARAM_FOG_COLOR);
  m_pFogDensity = param_of<FloatParamC>(f, ASX_PARAM_FOG_DENSITY);
  m_pFogStart = param_of<FloatParamC>(f, ASX_PARAM_FOG_START);
  m_pFogEnd = param_of<FloatParamC>(f, ASX_PARAM_FOG_END);
  m_pRender = group_at<RenderGroupC>(ASX_GROUP_RENDER);
  m_pBorder = group_at<BorderGroupC>(ASX_GROUP_BORDER);
}

ClassKeyC AsxPlayerEffectC::get_class_id() const { return ASX_PLAYER_EFFECT_CLASS_ID; }

void AsxPlayerEffectC::set_default_file(int32_t time, FileHandleC* file) { set_file_with_undo(m_pScene, time, file); }

ParameterC* AsxPlayerEffectC::get_default_param(int role) {
  return pick_default_param(role, m_pPosition, nullptr, m_pScale, nullptr);
}

bool AsxPlayerEffectC::hit_test(const Vec2C& point) {
  // Inclusive test against the bounds stored by the last eval_and_draw.
  return point.x >= m_rBounds.min.x && point.x <= m_rBounds.max.x && point.y >= m_rBounds.min.y &&
         point.y <= m_rBounds.max.y;
}

void AsxPlayerEffectC::initialize(int, DeviceListC*, TimeBaseC*) {}

uint32_t AsxPlayerEffectC::load(ChunkReaderC* reader) {
  const uint32_t status = GroupedEffectC::load(reader);
  // Makes the next eval_and_draw list the scene's groups again and reset the speed before it reads
  // any parameter.
  m_bJustLoaded = true;
  return status;
}

int AsxPlayerEffectC::get_param_group_count() const {
  // The order must match get_param_group: fixed groups first, then light groups, then node groups.
  return ASX_PLAYER_FIXED_GROUPS + static_cast<int>(m_rLightGroups.size() + m_rNodeGroups.size());
}

ParamGroupC* AsxPlayerEffectC::get_param_group(int index) const {
  if (index < 0) return nullptr;
  if (index < ASX_PLAYER_FIXED_GROUPS) return GroupedEffectC::get_param_group(index);
  // For example, with two light groups, index FIXED + 2 maps to the first node group.
  size_t i = static_cast<size_t>(index - ASX_PLAYER_FIXED_GROUPS);
  if (i < m_rLightGroups.size()) return m_rLightGroups[i];
  i -= m_rLightGroups.size();
  return i < m_rNodeGroups.size() ? m_rNodeGroups[i] : nullptr;
}

AsxSceneC* AsxPlayerEffectC::scene_at(int32_t time) const {
  FileHandleC* file = m_pScene ? m_pScene->get_file_at(time) : nullptr;
  // Null when there is no Scene parameter, no file at that time, or an importable that is not an
  // AsxSceneC.
  return file ? dynamic_cast<AsxSceneC*>(file->get_importable()) : nullptr;
}

void AsxPlayerEffectC::list_exposed_groups(int32_t time) {
  release_exposed_groups();
  AsxSceneC* scene = scene_at(time);
  if (!scene) return;
  // Ids continue after the fixed groups, so each exposed group's id equals its index in
  // get_param_group. Lights without a group are skipped and use no id.
  int32_t id = ASX_PLAYER_FIXED_GROUPS;
  for (int i = 0; i < scene->get_light_count(); ++i) {
    AsxLightC* light = scene->get_light(i);
    if (ParamGroupC* group = light ? light->get_light_group() : nullptr) {
      group->set_group_id(id++);
      group->set_effect(this);
      m_rLightGroups.push_back(group);
    }
  }
  std::vector<ParamGroupC*> nodes;
  for (AsxNodeC* root : scene->get_roots()) add_node_groups(root, nodes, 0);
  for (ParamGroupC* group : nodes) {
    group->set_group_id(id++);
    group->set_effect(this);
    m_rNodeGroups.push_back(group);
  }
  if (m_pCameraParam) {
    m_pCameraParam->clear_labels();
    // Label i is camera i's name, matching the index later passed to get_camera.
    for (int i = 0; i < scene->get_camera_count(); ++i) {
      m_pCameraParam->add_label(i, scene->get_camera(i)->get_name().c_str());
    }
    m_pCameraParam->set_range(0, scene->get_camera_count());
  }
}

void AsxPlayerEffectC::attributes_changed(int32_t param_id, int32_t time) {
  if (param_id == ASX_PARAM_SCENE) {
    list_exposed_groups(time);
  } else if (param_id == ASX_PARAM_FPS) {
    AsxSceneC* scene = scene_at(time);
    if (!scene || !m_pScene) return;
    int32_t frame_speed = 0;
    scene->get_timing(&frame_speed, nullptr, nullptr, nullptr);
    const int32_t fps = value_at(m_pFps, time, 10);
    // Speed is the scene's frame speed over FPS. For example, 30 over 10 gives 3.0; an FPS of 0 or
    // less gives 1.0 and avoids dividing by zero.
    m_pScene->set_speed(time, fps > 0 ? static_cast<float>(frame_speed) / static_cast<float>(fps) : 1.0f);
  }
}

void AsxPlayerEffectC::eval_fog(int32_t t) {
  const int32_t fog = value_at(m_pFogMode, t, 0);
  // Any value outside 1..3, including 0, gives 0 (disabled). For example, 2 gives GL_EXP.
  m_eFogMode = fog >= 1 && fog <= 3 ? FOG_MODES_GL[fog] : 0;
  m_cFog = value_at(m_pFogColor, t, RgbaColorC{1, 1, 1, 1});
  m_f32FogDensity = value_at(m_pFogDensity, t, 0.05f);
  m_f32FogStart = value_at(m_pFogStart, t, 100.0f);
  m_f32FogEnd = value_at(m_pFogEnd, t, 1000.0f);
}

void AsxPlayerEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  m_i32Time = t;
  // Runs before any parameter is read this frame, so the exposed groups and the speed reflect the
  // loaded Scene.
  if (m_bJustLoaded) {
    attributes_changed(ASX_PARAM_SCENE, t);
    attributes_changed(ASX_PARAM_FPS, t);
    m_bJustLoaded = false;
  }
  // Placement and rectangle.
  const Vec2C scale = value_at(m_pScale, t, Vec2C(1, 1));
  const Vec2C position = value_at(m_pPosition, t, Vec2C(0, 0));
  m_mTransform = Affine2C::scale(scale) * Affine2C::translation(position);
  // Half the size. With size 320 by 200, scale 1 and position 0, the bounds become (-160, -100) to
  // (160, 100); min and max keep the rectangle ordered even under a negative scale.
  const Vec2C h = value_at(m_pSize, t, Vec2C(320, 200)) * 0.5f;
  const Vec2C a = m_mTransform.transform_point(-h);
  const Vec2C b = m_mTransform.transform_point(h);
  m_rBounds = Rect2C({std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)});

  // Scene time: frames at "FPS" since the effect started.
  AsxSceneC* scene = scene_at(t);
  m_i32SceneTicks = scene ? scene_ticks_at(*scene, t, value_at(m_pFps, t, 10), time_base) : 0;
  // For example, scale (2, 1) gives aspect 2; a zero on either axis gives 1.
  m_f32Aspect = scale.x != 0.0f && scale.y != 0.0f ? std::fabs(scale.x / scale.y) : 1.0f;
  m_pCamera = scene ? scene->get_camera(value_at(m_pCameraParam, t, 0)) : nullptr;
  m_i32Mode = value_at(m_pModeParam, t, 0);
  m_cWire = value_at(m_pWireColor, t, RgbaColorC{1, 1, 1, 1});
  m_pRender->eval(t);
  m_pBorder->eval(t);

  // Corners run counter-clockwise from (-x, -y). Each is grown by the border group, then placed by
  // the transform.
  const Vec2C base_corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  for (int j = 0; j < 4; ++j) m_rCorners.corners[j] = m_mTransform.transform_point(m_pBorder->grow_corner(j, base_corners[j]));

  eval_fog(t);

  DeviceDriverC* device = nullptr;
  ViewportInterfaceC* viewport = find_gl_viewport(devices, &device);
  // Without a GL viewport nothing is drawn, but the bounds, corners and evaluated values above are
  // already stored.
  if (!viewport) return;
  viewport->set_ortho(m_rBounds, m_rBounds.min.x, m_rBounds.max.x, m_rBounds.max.y, m_rBounds.min.y, -1.0f, 1.0f);
  m_pBorder->draw(1, [&](int) -> const PlacedQuadC& { return m_rCorners; });
  // The border is drawn even when there is no scene or no camera.
  if (!m_pCamera || !scene) return;

  AsxSceneSettingsC s;
  // Scene ticks drive the scene's tracks, while t is passed as the effect time.
  s.m_rContext = {device, m_i32SceneTicks, t, devices, time_base};
  s.m_rRect = m_rBounds;
  s.m_f32Aspect = m_f32Aspect;
  s.m_pCamera = m_pCamera;
  s.m_i32Mode = m_i32Mode;
  s.m_cWire = m_cWire;
  s.m_rFog = {m_eFogMode, m_cFog, m_f32FogDensity, m_f32FogStart, m_f32FogEnd};
  s.m_pRender = m_pRender;
  draw_scene(*scene, s, viewport, m_af32ModelView);
  // Stored after drawing: the camera position plus its world offset at the current scene ticks.
  m_vEye = m_pCamera->get_position() + m_pCamera->get_world_offset(scene->get_node_names(), m_i32SceneTicks);
}
