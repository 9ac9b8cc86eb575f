/*
 * Draws an evaluated scene through the fixed-function OpenGL pipeline. draw_scene first refreshes
 * the pictures of every object it will reach, then sets the perspective, applies the render group,
 * builds the camera matrix and fog, and sets up lights. It then walks each root with draw_node_in,
 * which pushes one model-view entry per node and places objects so children inherit their parents'
 * transforms. draw_object sends each object to draw_wire or draw_shaded by render mode. GL state
 * such as the polygon mode, texturing and the material carries from one object to the next, so
 * each helper resets what it depends on.
 */
#include "asx_render/asx_render.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "asx/asx_camera.h"
#include "asx/asx_light.h"
#include "asx/asx_material.h"
#include "asx/asx_mesh.h"
#include "asx/asx_object.h"
#include "asx/asx_scene.h"
#include "device/viewport.h"
#include "effects/render_group.h"
#include "image/texture_pipeline.h"
#include "image/texture_source.h"
#include "math/quaternion.h"
#include "platform/debug_output.h"
#include "plugin/imported_file.h"

namespace {

// RADIANS_TO_DEGREES is 180/π, used for the camera's field of view; QUATERNION_DEGREES is the same
// factor in float, used for quaternion angles.
constexpr double RADIANS_TO_DEGREES = 57.29577951289618;
constexpr float QUATERNION_DEGREES = 57.295776f;
constexpr float PI = 3.14159265358979f;
// Materials and sprite textures: linear filtering, repeat.
constexpr uint32_t SCENE_TEXTURE_FLAGS = 0x28;

// `look_at` (E, C, up, roll): the camera's rotation, its roll about the view
// axis, then the move of the eye to the origin.
void look_at(const Vec3C& eye, const Vec3C& centre, const Vec3C& up, float roll) {
  // f points from the target to the eye, so the view looks down −f. glMultMatrixf reads the array
  // column by column, so s, u and f become the matrix's rows, and the product turns world
  // directions into camera axes.
  const Vec3C f = (eye - centre).normalized();
  const Vec3C s = up.cross(f).normalized();
  const Vec3C u = f.cross(s).normalized();
  const float m[16] = {s.x, u.x, f.x, 0, s.y, u.y, f.y, 0, s.z, u.z, f.z, 0, 0, 0, 0, 1};
  glMultMatrixf(m);
  // A zero axis has no rotation; skipping it keeps the matrix finite.
  if (roll != 0.0f && f.dot(f) > 0.0f) glRotatef(static_cast<float>(-roll * 180.0f / PI), f.x, f.y, f.z);
  // The translation is multiplied in last, so it is applied to vertices first: points are moved
  // relative to the eye, then rotated.
  glTranslatef(-eye.x, -eye.y, -eye.z);
}

void apply_fog(const AsxFogC& fog) {
  // Mode 0 switches fog off; any other value goes to GL_FOG_MODE unchanged.
  if (fog.m_eMode == 0) {
    glDisable(GL_FOG);
    return;
  }
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, static_cast<GLint>(fog.m_eMode));
  const float colour[4] = {fog.m_cColor.r, fog.m_cColor.g, fog.m_cColor.b, fog.m_cColor.a};
  glFogfv(GL_FOG_COLOR, colour);
  // GL refuses a negative density; the fog then stays at the last good one.
  if (fog.m_f32Density >= 0.0f) glFogf(GL_FOG_DENSITY, fog.m_f32Density);
  glFogf(GL_FOG_START, fog.m_f32Start);
  glFogf(GL_FOG_END, fog.m_f32End);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
}

int32_t light_limit() {
  // The 8 remains only if the query writes nothing; a non-positive answer means no lights are
  // used.
  GLint limit = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &limit);
  return limit > 0 ? limit : 0;
}

void set_up_lights(AsxSceneC& scene, const AsxDrawContextC& dc) {
  const int32_t limit = light_limit();
  // Static, so the message appears once per process, even across scenes and frames.
  static bool s_bReported = false;
  if (scene.get_light_count() > limit && !s_bReported) {
    s_bReported = true;
    debug_printf("ASX: %d lights, OpenGL offers %d; the rest are not used\n", scene.get_light_count(), limit);
  }
  const int32_t n = std::min(scene.get_light_count(), limit);
  for (int32_t i = 0; i < n; ++i) {
    AsxLightC* light = scene.get_light(i);
    // Light i uses slot GL_LIGHT0 + i. A null or disabled light switches its slot off, so the slot
    // does not keep what an earlier call enabled in it.
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + i);
    if (!light) {
      glDisable(id);
      continue;
    }
    light->evaluate(dc.m_i32SceneTicks, dc.m_i32EffectTime);
    if (!light->get_enabled()) {
      glDisable(id);
      continue;
    }
    // GL refuses negative attenuations (GL_INVALID_VALUE); a crafted or keyed
    // one (or NaN) draws as no attenuation of that order.
    glLightf(id, GL_CONSTANT_ATTENUATION, std::max(0.0f, light->get_constant_attenuation()));
    glLightf(id, GL_LINEAR_ATTENUATION, std::max(0.0f, light->get_linear_attenuation()));
    glLightf(id, GL_QUADRATIC_ATTENUATION, std::max(0.0f, light->get_quadratic_attenuation()));
    const RgbaColorC& d = light->get_diffuse();
    const float k = light->get_intensity();
    // Diffuse is scaled by intensity, with alpha fixed at 1; a red of 0.8 at intensity 0.5 gives
    // 0.4.
    const float diffuse[4] = {d.r * k, d.g * k, d.b * k, 1.0f};
    glLightfv(id, GL_DIFFUSE, diffuse);
    const RgbaColorC& sp = light->get_specular();
    const float specular[4] = {sp.r, sp.g, sp.b, 1.0f};
    glLightfv(id, GL_SPECULAR, specular);
    const Vec3C& p = light->get_position();
    // A w of 1 makes the light positional. GL transforms the position by the model-view current at
    // this call, which draw_scene has set to the camera, so the position is taken in scene space.
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    glLightfv(id, GL_POSITION, position);
    glEnable(id);
  }
}

void switch_off_lights(const AsxSceneC& scene) {
  // This uses the same count as set_up_lights, so every slot it could have enabled is switched
  // off.
  const int32_t n = std::min(scene.get_light_count(), light_limit());
  for (int32_t i = 0; i < n; ++i) glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
}

// The material's picture, or null when it has none.
TextureSourceC* texture_of(const AsxMaterialC& material) {
  // The chain runs file, then importable, then texture source; a missing link at any step yields
  // null.
  FileHandleC* file = material.get_texture_file();
  ImportableC* importable = file ? file->get_importable() : nullptr;
  return importable ? as_texture_source(importable) : nullptr;
}

// Binds the material's picture when `wanted`; says whether it did.
bool use_texture(const AsxMaterialC& material, bool wanted, DeviceDriverC* device) {
  // When no texture is wanted, texturing is switched off, so the previous object's bound texture
  // is not applied.
  TextureSourceC* picture = wanted ? texture_of(material) : nullptr;
  if (!picture) {
    glDisable(GL_TEXTURE_2D);
    return false;
  }
  glEnable(GL_TEXTURE_2D);
  picture->bind_texture(device, SCENE_TEXTURE_FLAGS);
  return true;
}

// GL material from the evaluated material; returns whether it is textured.
bool set_up_material(const AsxMaterialC& material, const AsxMeshC& mesh, float alpha, DeviceDriverC* device) {
  const RgbaColorC& a = material.get_ambient();
  // Ambient is a quarter of the material's; 0.8 becomes 0.2. Only the diffuse colour carries the
  // alpha, so opacity takes effect through it.
  const float ambient[4] = {0.25f * a.r, 0.25f * a.g, 0.25f * a.b, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  const RgbaColorC& d = material.get_diffuse();
  const float diffuse[4] = {d.r, d.g, d.b, alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  const RgbaColorC& s = material.get_specular();
  const float specular[4] = {s.r, s.g, s.b, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, shininess_of(material.get_shine()));
  // The object is textured only when the mesh has texture coordinates.
  return use_texture(material, mesh.get_tex_vertex_count() > 0, device);
}

void colour(const RgbaColorC& c, float alpha) { glColor4f(c.r, c.g, c.b, alpha); }

// Modes 5 and 7: the mesh in immediate mode, one vertex per vertex index.
void draw_immediate(const AsxMeshC& mesh, const RgbaColorC& diffuse, float alpha, float wire_alpha, bool textured,
                    bool face_normals) {
  // Flat mode ignores vertex colours. Vertex colours take wire_alpha, the wire colour's alpha,
  // without the material's opacity.
  const bool vertex_colours = !face_normals && mesh.get_color_vertex_count() > 0;
  const int n = mesh.get_index_count();
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < n; ++i) {
    if (vertex_colours) {
      const RgbaColorC c = mesh.get_color_vertex(mesh.get_color_vertex_index(i));
      glColor4f(c.r, c.g, c.b, wire_alpha);
    } else {
      colour(diffuse, alpha);
    }
    if (face_normals) {
      // Each triangle gets one normal: indices 3, 4 and 5 all use face 1's normal, which GL keeps
      // current for the next two vertices.
      if (i % 3 == 0) {
        const Vec3C nf = mesh.get_face_normal(i / 3);
        glNormal3f(nf.x, nf.y, nf.z);
      }
    } else {
      const Vec3C ni = mesh.get_index_normal(i);
      glNormal3f(ni.x, ni.y, ni.z);
    }
    if (textured) {
      const Vec2C uv = mesh.get_tex_vertex(mesh.get_tex_vertex_index(i));
      glTexCoord2f(uv.x, uv.y);
    }
    const Vec3C p = mesh.get_vertex(mesh.get_vertex_index(i));
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
}

// Modes 0-2: lines in the object's or the wire colour. The material is not
// evaluated here: its opacity stays as a shaded mode last left it.
void draw_wire(AsxObjectC& object, const AsxMaterialC& material, const AsxSceneSettingsC& s,
               const RenderStateC* state) {
  // Alpha is the opacity times the wire alpha; 0.5 × 0.8 gives 0.4. Only mode 0 takes the object's
  // own wire colour.
  const float alpha = material.get_opacity() * s.m_cWire.a;
  const RgbaColorC& c = s.m_i32Mode == ASX_MODE_WIRE_OWN_COLOR ? object.get_wire_color() : s.m_cWire;
  // A missing render state counts as depth testing on. The first pass writes depth with colour
  // writes masked off, so only the visible lines pass the depth test in the second pass.
  if (s.m_i32Mode == ASX_MODE_WIRE_HIDDEN && (!state || state->m_i32DepthTest != 0)) {
    // Depth only: the faces hide the lines behind them.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    object.draw_array(s.m_rContext);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  colour(c, alpha);
  object.draw_array(s.m_rContext);
  // The polygon mode goes back to fill, so the next object does not inherit line mode.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Modes 3-8, with the material evaluated at the frame's time.
void draw_shaded(AsxObjectC& object, const AsxMaterialC& material, const AsxMeshC& mesh, const AsxSceneSettingsC& s,
                 const RenderStateC* state) {
  const AsxDrawContextC& dc = s.m_rContext;
  const float alpha = material.get_opacity() * s.m_cWire.a;
  switch (s.m_i32Mode) {
    case ASX_MODE_MATERIAL:
      // Mode 3 fills with the diffuse colour; the glColor call matters where lighting is off or
      // colour material is on.
      set_up_material(material, mesh, alpha, dc.m_pDevice);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      colour(material.get_diffuse(), alpha);
      object.draw_array(dc);
      break;
    // Mode 6 sets no colour or polygon mode here. With GL_COLOR_MATERIAL on (draw_scene enables it
    // for modes 6, 7 and 8), the current colour drives the material.
    case ASX_MODE_MATERIAL_VERTEX_COLOR:
      set_up_material(material, mesh, alpha, dc.m_pDevice);
      object.draw_array(dc);
      break;
    // Cartoon mode draws the outline in the object's wire colour first, then the filled pass. The
    // polygon offset comes from the render state, or 1 and 1 without one.
    case ASX_MODE_CARTOON:
      set_up_material(material, mesh, alpha, dc.m_pDevice);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      colour(object.get_wire_color(), alpha);
      object.draw_array(dc);
      glPolygonOffset(state ? state->m_f32PolygonOffsetFactor : 1.0f, state ? state->m_f32PolygonOffsetUnits : 1.0f);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      colour(material.get_diffuse(), alpha);
      object.draw_array(dc);
      break;
    case ASX_MODE_FLAT: {
      const bool textured = set_up_material(material, mesh, alpha, dc.m_pDevice);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      draw_immediate(mesh, material.get_diffuse(), alpha, s.m_cWire.a, textured, true);
      break;
    }
    // Mode 7 skips set_up_material: only the texture is chosen, and colours come from
    // draw_immediate through colour material.
    case ASX_MODE_VERTEX_COLOR: {
      const bool textured = use_texture(material, mesh.get_tex_vertex_count() > 0, dc.m_pDevice);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      draw_immediate(mesh, material.get_diffuse(), alpha, s.m_cWire.a, textured, false);
      break;
    }
    // Mode 8 asks for the texture whether or not the mesh has texture coordinates.
    case ASX_MODE_DIFFUSE_OPACITY:
      use_texture(material, true, dc.m_pDevice);
      colour(material.get_diffuse(), alpha);
      object.draw_array(dc);
      break;
    default:
      break;
  }
  // Texturing is switched off after every shaded mode, so later wire drawing stays untextured.
  glDisable(GL_TEXTURE_2D);
}

void draw_object(AsxObjectC& object, AsxSceneC& scene, const AsxSceneSettingsC& s) {
  AsxMaterialC* material = scene.get_material(object.get_material_index());
  const AsxMeshC* mesh = scene.get_mesh(object.get_mesh_index());
  // Without a material or mesh the object itself draws nothing; draw_node_in still visits its
  // children.
  if (!material || !mesh) return;
  const RenderStateC* state = s.m_pRender ? &s.m_pRender->get_state() : nullptr;
  switch (s.m_i32Mode) {
    case ASX_MODE_WIRE_OWN_COLOR:
    case ASX_MODE_WIRE_COLOR:
    case ASX_MODE_WIRE_HIDDEN:
      draw_wire(object, *material, s, state);
      break;
    case ASX_MODE_MATERIAL:
    case ASX_MODE_CARTOON:
    case ASX_MODE_MATERIAL_VERTEX_COLOR:
    case ASX_MODE_FLAT:
    case ASX_MODE_VERTEX_COLOR:
    case ASX_MODE_DIFFUSE_OPACITY:
      // Only shaded modes evaluate the material at the scene ticks.
      material->evaluate(s.m_rContext.m_i32SceneTicks);
      draw_shaded(object, *material, *mesh, s, state);
      break;
    default:
      break;
  }
}

// Matrix-stack entries left; a tree deeper than GL's model-view stack is
// drawn down to where the stack ends instead of overflowing it (an overflow
// would pop the parents' matrices out from under them).
int matrix_room() {
  // The defaults stay only if the queries write nothing. For example, a maximum of 32 at depth 2
  // leaves a room of 30.
  GLint max_depth = 32, depth = 1;
  glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &max_depth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return max_depth - depth;
}

// The pictures of the objects draw_node_in will reach.
void update_pictures_in(AsxNodeC& node, const AsxDrawContextC& dc, int room) {
  // This takes the same room as draw_node_in, so pictures are updated exactly for the objects that
  // will be drawn.
  if (room <= 0) return;
  if (node.get_type() == ASX_TYPE_OBJECT) static_cast<AsxObjectC&>(node).update_pictures(dc);
  for (int i = 0; i < node.get_child_count(); ++i) {
    if (AsxNodeC* child = node.get_child(i)) update_pictures_in(*child, dc, room - 1);
  }
}

void draw_node_in(AsxNodeC& node, AsxSceneC& scene, const AsxSceneSettingsC& s, int room) {
  // Each level uses one stack entry. A room of 30 covers the node and 29 levels below it; at 0 the
  // whole subtree is left out.
  if (room <= 0) return;
  const AsxDrawContextC& dc = s.m_rContext;
  // The node is evaluated before the push and placement, so the placement uses this frame's
  // values.
  node.evaluate(dc.m_i32SceneTicks, dc.m_i32EffectTime);
  glPushMatrix();
  if (node.get_type() == ASX_TYPE_OBJECT) {
    auto& object = static_cast<AsxObjectC&>(node);
    // The placement is multiplied inside this node's push, so children inherit it; nodes that are
    // not objects add no transform.
    place_object(object);
    object.prepare_draw();
    object.update_array(dc);
    draw_object(object, scene, s);
  }
  for (int i = 0; i < node.get_child_count(); ++i) {
    if (AsxNodeC* child = node.get_child(i)) draw_node_in(*child, scene, s, room - 1);
  }
  glPopMatrix();
}

}  // namespace

// The product is T·R·A·S·A⁻¹: the scale acts in the frame of the scale axis and is then turned
// back, since a unit quaternion's conjugate is its inverse.
void place_object(const AsxObjectC& object) {
  const Vec3C& p = object.get_position();
  glTranslatef(p.x, p.y, p.z);
  float degrees = 0.0f;
  Vec3C axis;
  quaternion_to_gl_rotation(object.get_rotation(), &degrees, &axis);
  glRotatef(degrees, axis.x, axis.y, axis.z);
  quaternion_to_gl_rotation(object.get_scale_axis(), &degrees, &axis);
  glRotatef(degrees, axis.x, axis.y, axis.z);
  const Vec3C& k = object.get_scale();
  glScalef(k.x, k.y, k.z);
  quaternion_to_gl_rotation(object.get_scale_axis().conjugate(), &degrees, &axis);
  glRotatef(degrees, axis.x, axis.y, axis.z);
}

void quaternion_to_gl_rotation(const QuaternionC& q, float* degrees, Vec3C* axis) {
  // Normalising puts w in [−1, 1], and the clamp catches rounding just outside. For example, w =
  // cos 45° and x = sin 45° give half = π/4, so 90 degrees about x.
  const QuaternionC n = q.normalized();
  const float half = std::acos(std::clamp(n.w, -1.0f, 1.0f));
  *degrees = 2.0f * half * QUATERNION_DEGREES;
  const float s = std::sin(half);
  *axis = std::fabs(s) > 1e-6f ? Vec3C(q.x, q.y, q.z) / s : Vec3C(1.0f, 0.0f, 0.0f);
}

int32_t shininess_of(float shine) {
  // This equals 2 + 126·shine rounded toward zero: a shine of 0.5 gives 65, and 1 gives 128.
  const float value = 2.0f - std::trunc(shine * -126.0f);
  // GL takes 0..128 only; anything else would be refused as an invalid value.
  if (!(value >= 0.0f)) return 0;
  // Values above 128 are cut to 128; a shine of 2 gives 254, which becomes 128. Negative results
  // and NaN fail the >= test and give 0.
  return value > 128.0f ? 128 : static_cast<int32_t>(value);
}

void draw_node(AsxNodeC& node, const AsxSceneSettingsC& settings) {
  AsxSceneC* scene = node.get_scene();
  if (!scene) return;
  // The room is measured once for each pass; both measurements match because updating pictures
  // pushes no matrix.
  update_pictures_in(node, settings.m_rContext, matrix_room());
  draw_node_in(node, *scene, settings, matrix_room());
}

void draw_scene(AsxSceneC& scene, const AsxSceneSettingsC& s, ViewportInterfaceC* viewport, float model_view[16]) {
  AsxCameraC* camera = s.m_pCamera;
  if (!camera) return;
  const AsxDrawContextC& dc = s.m_rContext;
  // All roots' pictures are updated before any camera, fog or light state is set.
  const int room = matrix_room();
  for (AsxNodeC* root : scene.get_roots()) {
    if (root) update_pictures_in(*root, dc, room);
  }
  camera->evaluate(dc.m_i32SceneTicks, dc.m_i32EffectTime);
  if (viewport) {
    // The field of view is converted from radians to degrees, and the near plane is the camera's
    // near value plus 1.
    viewport->set_perspective(s.m_rRect, static_cast<float>(camera->get_fov() * RADIANS_TO_DEGREES), s.m_f32Aspect,
                              camera->get_near() + 1.0f, camera->get_far());
  }
  if (s.m_pRender) {
    // The buffers are cleared and the render state applied before the model-view is built.
    s.m_pRender->clear_buffers();
    s.m_pRender->apply();
  }
  glMatrixMode(GL_MODELVIEW);
  // The position and target shift by the same world offset, so the view direction is unchanged.
  const Vec3C offset = camera->get_world_offset(scene.get_node_names(), dc.m_i32SceneTicks);
  // +z is up.
  look_at(camera->get_position() + offset, camera->get_target() + offset, {0.0f, 0.0f, 1.0f}, camera->get_roll());
  // The matrix is read before any node's placement, so it holds the camera transform applied to
  // whatever was current.
  if (model_view) glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  apply_fog(s.m_rFog);

  // Colour material is enabled only for modes 6, 7 and 8, and is not disabled here.
  if (s.m_i32Mode == ASX_MODE_MATERIAL_VERTEX_COLOR || s.m_i32Mode == ASX_MODE_VERTEX_COLOR ||
      s.m_i32Mode == ASX_MODE_DIFFUSE_OPACITY) {
    glEnable(GL_COLOR_MATERIAL);
  }
  // Without a render group the value is −1 and lighting is left as it is. 0 switches lighting off;
  // any other value sets up the lights.
  const int32_t lighting = s.m_pRender ? s.m_pRender->get_state().m_i32Lighting : -1;
  if (lighting == 0) {
    glDisable(GL_LIGHTING);
  } else if (lighting != -1) {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    // Lights are set after look_at, so their positions are transformed by the camera.
    set_up_lights(scene, dc);
    glEnable(GL_LIGHTING);
  }
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  for (AsxNodeC* root : scene.get_roots()) {
    if (root) draw_node_in(*root, scene, s, room);
  }
  // Lights are switched off only where set_up_lights ran.
  if (lighting != 0 && lighting != -1) switch_off_lights(scene);
  glDisable(GL_FOG);
}
