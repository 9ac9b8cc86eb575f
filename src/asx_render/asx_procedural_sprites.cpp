// The sprite kinds: billboards at the mesh's vertices and streams of
// sprites flowing along z.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "asx/asx_mesh.h"
#include "asx_render/asx_draw_context.h"
#include "asx_render/asx_procedural.h"
#include "effects/shown_picture.h"
#include "image/texture_source.h"
#include "math/crt_random.h"
#include "math/quaternion.h"
#include "plugin/imported_file.h"
#include "timeline/draw_context.h"

namespace {

// Same scale as the procedural kinds use for generator values.
constexpr float RANDOM_UNIT = 3.0518509e-05f;
constexpr float PI = 3.14159265358979f;
// In the order A, B, C, D of sprite_corners, so each corner gets its matching texture coordinate.
constexpr Vec2C TEX_CORNERS[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// (x, z) of each thread before the radius scales it.
constexpr Vec2C THREAD_OFFSETS[16] = {{-4, -3},  {18, 0},  {-22, -6}, {-2, -18}, {1, 8},    {-11, 17},
                                      {10, 29},  {24, -18}, {-31, 8}, {-15, -23}, {-9, 34}, {30, -6},
                                      {-29, -21}, {27, 20}, {-24, 18}, {2, -31}};

// Row vector times the rotation of quaternion q.
Vec3C rotate_row(const Vec3C& v, const QuaternionC& q) {
  // For a unit quaternion these rows form its rotation matrix. The result is v.x·r0 + v.y·r1 +
  // v.z·r2, that is, the row vector v times that matrix.
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const Vec3C r0{1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * z * w, 2 * x * z + 2 * y * w};
  const Vec3C r1{2 * x * y + 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * x * w};
  const Vec3C r2{2 * x * z - 2 * y * w, 2 * y * z + 2 * x * w, 1 - 2 * x * x - 2 * y * y};
  return r0 * v.x + r1 * v.y + r2 * v.z;
}

}  // namespace

void sprite_axes(const float m[16], float degrees, Vec3C* right, Vec3C* up) {
  // In a column-major matrix, elements 0, 4, 8 form the first row and 1, 5, 9 the second: the
  // camera's x and y axes in object space.
  Vec3C r{m[0], m[4], m[8]};
  Vec3C u{m[1], m[5], m[9]};
  if (degrees != 0.0f) {
    // The turn is about r × u, the axis the camera looks along. An angle of 0 skips the quaternion
    // work entirely.
    const QuaternionC q = QuaternionC::from_axis_angle(r.cross(u), degrees * PI / 180.0f);
    r = rotate_row(r, q);
    u = rotate_row(u, q);
  }
  *right = r;
  *up = u;
}

void sprite_corners(const Vec3C& r, const Vec3C& u, float sx, float sy, Vec3C out[4]) {
  // For example, r = (1,0,0), u = (0,1,0), sx = 2 and sy = 3 give A(-2,3,0), B(2,3,0), C(2,-3,0)
  // and D(-2,-3,0).
  out[0] = u * sy - r * sx;
  out[1] = u * sy + r * sx;
  out[2] = r * sx - u * sy;
  out[3] = -(r * sx) - u * sy;
}

// Casting to unsigned first keeps negative threads inside the table: -1 becomes 4294967295, and %
// 16 gives 15.
Vec2C stream_thread_offset(int32_t thread) { return THREAD_OFFSETS[static_cast<uint32_t>(thread) % 16u]; }

// ---- billboard -------------------------------------------------------------

AsxBillboardC::AsxBillboardC() {
  set_morph_dirty(true);
  add_setting("color_on", SettingKindE::FLAG, &m_bColorOn);
  add_setting("color_", SettingKindE::COLOR, &m_cColor);
  add_setting("size_x", SettingKindE::FLOAT, &m_f32SizeX);
  add_setting("size_y", SettingKindE::FLOAT, &m_f32SizeY);
  add_setting("angle", SettingKindE::FLOAT, &m_f32Angle);
}

void AsxBillboardC::build_array() {
  free_array();
  const AsxMeshC* mesh = get_mesh();
  if (!mesh) return;
  if (mesh->get_color_vertex_count() > 0) {
    // Vertex colours get their own interleaved format only when the mesh has them. Each mesh
    // vertex takes four consecutive slots.
    array().build(GL_T2F_C4F_N3F_V3F, GL_QUADS, 4 * mesh->get_vertex_count(), AsxVertexArrayC::FLOATS_T2F_C4F_N3F_V3F);
  } else {
    array().build(GL_T2F_N3F_V3F, GL_QUADS, 4 * mesh->get_vertex_count(), AsxVertexArrayC::FLOATS_T2F_N3F_V3F);
  }
}

// One pair of axes and one set of corners serve every sprite. Mesh vertex j fills slots 4j to
// 4j+3.
void AsxBillboardC::fill_for(const float model_view[16]) {
  const AsxMeshC* mesh = get_mesh();
  if (!mesh) return;
  Vec3C r, u, corners[4];
  sprite_axes(model_view, m_f32Angle, &r, &u);
  sprite_corners(r, u, m_f32SizeX, m_f32SizeY, corners);
  AsxVertexArrayC& a = array();
  const bool colours = a.has_colors();
  // Clamped to the array's capacity, in case the mesh and the array no longer agree in size.
  const int n = mesh->get_vertex_count() < a.get_count() / 4 ? mesh->get_vertex_count() : a.get_count() / 4;
  for (int j = 0; j < n; ++j) {
    const Vec3C p = mesh->get_vertex(j);
    // Vertices beyond the colour list are drawn white.
    const RgbaColorC c = m_bColorOn                            ? m_cColor
                         : j < mesh->get_color_vertex_count() ? mesh->get_color_vertex(j)
                                                               : RgbaColorC{1, 1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      float* v = a.vertex(4 * j + k);
      *v++ = TEX_CORNERS[k].x;
      *v++ = TEX_CORNERS[k].y;
      if (colours) {
        // Only the coloured format has room for the four colour floats, between the texture
        // coordinates and the normal.
        for (float f : {c.r, c.g, c.b, c.a}) *v++ = f;
      }
      const Vec3C q = p + corners[k];
      // The normal is always (0,0,1), followed by the corner's position.
      for (float f : {0.0f, 0.0f, 1.0f, q.x, q.y, q.z}) *v++ = f;
    }
  }
}

void AsxBillboardC::fill_array(const AsxDrawContextC&) {
  float m[16];
  // The current GL model-view is read so the sprites face the camera as it is placed for this
  // draw. The glColor covers the format without colours.
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  if (m_bColorOn) glColor4f(m_cColor.r, m_cColor.g, m_cColor.b, m_cColor.a);
  fill_for(m);
}

void AsxBillboardC::draw_array(const AsxDrawContextC& dc) {
  // Filled here rather than ahead of time, so the fill uses this draw's model-view matrix.
  update_array(dc);
  AsxObjectC::draw_array(dc);
}

// ---- stream ----------------------------------------------------------------

AsxStreamC::AsxStreamC() {
  // Each stream draws its own seed once, so separate streams differ while each one repeats exactly
  // from frame to frame.
  m_i32Seed = crt_making_generator().next();
  add_setting("flares", SettingKindE::INT, &m_i32Flares);
  add_setting("speed", SettingKindE::INT, &m_i32Speed);
  add_setting("threads", SettingKindE::INT, &m_i32Threads);
  add_setting("color_on", SettingKindE::FLAG, &m_bColorOn);
  add_setting("color_", SettingKindE::COLOR, &m_cColor);
  // size_x and size_y are read from integer attributes and converted to floats.
  add_setting("size_x", SettingKindE::INT_AS_FLOAT, &m_f32SizeX);
  add_setting("size_y", SettingKindE::INT_AS_FLOAT, &m_f32SizeY);
  add_setting("angle", SettingKindE::FLOAT, &m_f32Angle);
  add_setting("length_", SettingKindE::FLOAT, &m_f32Length);
  add_setting("radius_", SettingKindE::FLOAT, &m_f32Radius);
  add_setting("texture", SettingKindE::FILE_HANDLE, &m_rTexture);
  add_setting("time_scale", SettingKindE::FLOAT, &m_f32TimeScale);
  add_setting("time_shift", SettingKindE::FLOAT, &m_f32TimeShift);
}

std::vector<Vec3C> AsxStreamC::build_quads(int32_t time, const Vec3C& right, const Vec3C& up,
                                           CrtRandomC& random) const {
  std::vector<Vec3C> out;
  for_each_quad(time, right, up, random, [&out](const Vec3C* q) { out.insert(out.end(), q, q + 4); });
  return out;
}

void AsxStreamC::for_each_quad(int32_t time, const Vec3C& right, const Vec3C& up, CrtRandomC& random,
                               FunctionRefC<void(const Vec3C* corners)> visit) const {
  Vec3C corners[4];
  sprite_corners(right, up, m_f32SizeX, m_f32SizeY, corners);
  // Reseeded on every call: the sprites are the same set each time, and only time moves them.
  random.seed(static_cast<uint32_t>(m_i32Seed));
  // A radius of 1 gives 0.01, so the thread offset (18, 0) becomes (0.18, 0).
  const float r = m_f32Radius * 0.01f;
  const float shifted = static_cast<float>(time) * m_f32TimeScale + m_f32TimeShift;
  const float phase = 0.01f * shifted;
  // The flow wraps at ten times the length; below 0.1 there is nothing to
  // wrap at, and every sprite stays at the start.
  const double wrap = std::trunc(10.0 * static_cast<double>(m_f32Length));
  // Keyed settings can ask for billions of sprites; no more are drawn than
  // ASX_STREAM_MAX_SPRITES (each thread's first flares, so any sane stream
  // is drawn whole).
  const int32_t threads = std::min(m_i32Threads, ASX_STREAM_MAX_SPRITES);
  // The cap is split across threads: 1000 threads allow at most 262144 / 1000 = 262 flares each.
  // Zero or negative threads draw nothing.
  const int32_t flares = threads > 0 ? std::min(m_i32Flares, ASX_STREAM_MAX_SPRITES / threads) : 0;
  // More threads than the offset table has rows start the table again.
  for (int32_t j = 0; j < threads; ++j) {
    const Vec2C table = stream_thread_offset(j);
    // The table's second value goes to z; y gets no thread offset.
    const Vec3C offset{table.x * r, 0.0f, table.y * r};
    for (int32_t i = 0; i < flares; ++i) {
      const float g1 = static_cast<float>(random.next());
      const float g2 = static_cast<float>(random.next());
      const float g3 = static_cast<float>(random.next());
      const float a = g1 * r * 10.0f * RANDOM_UNIT;
      const float b = g2 * r * 10.0f * RANDOM_UNIT;
      const float length = g3 * m_f32Length * RANDOM_UNIT;
      // z is travel / 16, wrapped at wrap / 16. For example, length 500 gives a wrap of 5000. A
      // sampled length of 250 at speed 40 and shifted time 1000 gives 16 × 290 = 4640, so z = 290.
      // At shifted time 7000 it gives 16 × 530 = 8480, which wraps to 3480, so z = 217.5.
      const double travel = std::trunc(16.0 * static_cast<double>(length + 0.001f * static_cast<float>(m_i32Speed) * shifted));
      const double d = wrap != 0.0 && std::isfinite(travel) ? std::fmod(travel, wrap) : 0.0;
      // cos(phase + i·π) flips sign from one flare to the next, so consecutive flares of a thread
      // alternate in y.
      const Vec3C q{std::sin(length + phase) + a - 5.0f + offset.x,
                    std::cos(phase + static_cast<float>(i) * PI) + b - 5.0f + offset.y,
                    static_cast<float>(d) * 0.0625f + offset.z};
      const Vec3C quad[4] = {q + corners[0], q + corners[1], q + corners[2], q + corners[3]};
      visit(quad);
    }
  }
}

void AsxStreamC::draw_array(const AsxDrawContextC& dc) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  Vec3C r, u;
  sprite_axes(m, m_f32Angle, &r, &u);
  // The picture is taken, so a later draw with no update this frame has nothing stale to bind.
  bind_picture(std::exchange(m_rTexture, {}).m_pSource, dc.m_pDevice, SPRITE_TEXTURE_FLAGS);
  // Culling is off so sprites show from either side. Depth writes are off so overlapping sprites
  // in the stream do not hide one another.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  const RgbaColorC c = m_bColorOn ? m_cColor : RgbaColorC{1, 1, 1, 1};
  glColor4f(c.r, c.g, c.b, c.a);
  glBegin(GL_QUADS);
  // The draw context's shared generator is reseeded by for_each_quad, so it ends wherever the last
  // sprite left it.
  for_each_quad(dc.m_i32EffectTime, r, u, draw_context_of(dc.m_pDevices).get_random(), [](const Vec3C* quad) {
    for (int k = 0; k < 4; ++k) {
      glTexCoord2f(TEX_CORNERS[k].x, TEX_CORNERS[k].y);
      glVertex3f(quad[k].x, quad[k].y, quad[k].z);
    }
  });
  glEnd();
  glPopAttrib();
}
