// Settings of the procedural kinds, and the kinds that do not draw sprites:
// warp, point noise, cross array and texture.
#include "asx_render/asx_procedural.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "asx/asx_mesh.h"
#include "asx_render/asx_draw_context.h"
#include "effects/shown_picture.h"
#include "image/texture_source.h"
#include "math/crt_random.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "plugin/imported_file.h"
#include "timeline/draw_context.h"

namespace {

// 1/32767 in single precision: generator values to 0..1.
constexpr float RANDOM_UNIT = 3.0518509e-05f;

// True only when both strings end at the same place with every byte equal after lower-casing, so
// "Seed" matches "seed" but "seed" does not match "seed2". Each byte is cast to unsigned char
// first so that std::tolower is never handed a negative value.
bool same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

}  // namespace

// ---- settings --------------------------------------------------------------

int32_t AsxProceduralC::param_type_of(SettingKindE kind) {
  // FLAG and INT_AS_FLOAT are stored as integer attributes and only converted on reading, so all
  // three integer-backed kinds expect the int type.
  switch (kind) {
    case SettingKindE::INT:
    case SettingKindE::FLAG:
    case SettingKindE::INT_AS_FLOAT:
      return PARAM_TYPE_INT;
    case SettingKindE::FLOAT:
      return PARAM_TYPE_FLOAT;
    case SettingKindE::COLOR:
      return PARAM_TYPE_COLOR;
    case SettingKindE::FILE_HANDLE:
      return PARAM_TYPE_FILE;
  }
  // Reached only for a value outside the listed enumerators.
  return PARAM_TYPE_FILE;
}

// The index stays -1 until finish looks it up. Settings keep their order of registration, so every
// lookup by name finds the first one registered.
void AsxProceduralC::add_setting(const char* name, SettingKindE kind, void* value) {
  m_rSettings.push_back({name, kind, value, -1});
}

void AsxProceduralC::finish() {
  // Run once the node's attributes exist; before that, resolve treats every setting as absent.
  for (SettingC& s : m_rSettings) s.m_i32Index = find_attribute(s.m_sName);
}

// Returns the cached index without checking it again, so after a re-import it can be stale until
// resolve next runs for that setting.
int32_t AsxProceduralC::get_setting_index(const char* name) const {
  for (const SettingC& s : m_rSettings) {
    if (same_name(s.m_sName, name)) return s.m_i32Index;
  }
  return -1;
}

// An index of -1 from finish is final: the setting is never searched again, even if an attribute
// of that name appears later. Otherwise, if the cached slot now holds a different name, the index
// is found again by name and cached. For example, "seed" cached at 3, with "density" at 3 after a
// re-import, is looked up again and might now cache 4.
ParameterC* AsxProceduralC::resolve(SettingC& s) {
  if (s.m_i32Index == -1) return nullptr;
  ParameterC* param = get_attribute(s.m_i32Index);
  if (!param || !same_name(param->get_name(), s.m_sName)) {
    s.m_i32Index = find_attribute(s.m_sName);
    param = get_attribute(s.m_i32Index);
  }
  return param;
}

ParameterC* AsxProceduralC::setting_param(const char* name) {
  // The first setting registered under the name wins; no registered name gives null.
  for (SettingC& s : m_rSettings) {
    if (same_name(s.m_sName, name)) return resolve(s);
  }
  return nullptr;
}

// The picture is overwritten on every call, whether or not the attribute resolves. A non-file
// attribute becomes null through the dynamic_cast before it is handed to look_up_picture.
void AsxProceduralC::update_pictures(const AsxDrawContextC& dc) {
  for (SettingC& s : m_rSettings) {
    if (s.m_eKind != SettingKindE::FILE_HANDLE) continue;
    *static_cast<ShownPictureC*>(s.m_pValue) =
        look_up_picture(dynamic_cast<FileParamC*>(resolve(s)), dc.m_i32EffectTime, dc.m_pDevices, dc.m_pTimeBase);
  }
}

// The base evaluation runs first, then each setting is read at effect time t into the field it
// points at.
void AsxProceduralC::evaluate(int32_t scene_ticks, int32_t t) {
  AsxObjectC::evaluate(scene_ticks, t);
  for (SettingC& s : m_rSettings) {
    ParameterC* param = resolve(s);
    // Checking the type before the static_casts below means each cast is only applied to the
    // parameter class that the setting kind expects. A missing or mistyped attribute leaves the
    // field with its last value.
    if (!param || param->get_type() != param_type_of(s.m_eKind)) continue;
    switch (s.m_eKind) {
      case SettingKindE::INT:
        static_cast<IntParamC*>(param)->get_value(t, static_cast<int32_t*>(s.m_pValue));
        break;
      case SettingKindE::FLAG: {
        int32_t v = 0;
        static_cast<IntParamC*>(param)->get_value(t, &v);
        *static_cast<bool*>(s.m_pValue) = v != 0;
        break;
      }
      case SettingKindE::INT_AS_FLOAT: {
        int32_t v = 0;
        static_cast<IntParamC*>(param)->get_value(t, &v);
        *static_cast<float*>(s.m_pValue) = static_cast<float>(v);
        break;
      }
      case SettingKindE::FLOAT:
        static_cast<FloatParamC*>(param)->get_value(t, static_cast<float*>(s.m_pValue));
        break;
      case SettingKindE::COLOR:
        static_cast<ColorParamC*>(param)->get_value(t, static_cast<RgbaColorC*>(s.m_pValue));
        break;
      case SettingKindE::FILE_HANDLE:
        break;  // update_pictures, at the file's own time
    }
  }
}

// ---- warp ------------------------------------------------------------------

AsxWarpC::AsxWarpC() {
  // Set at construction, because the fill depends on effect time as well as on the mesh.
  set_morph_dirty(true);
  add_setting("_function", SettingKindE::INT, &m_i32Function);
  add_setting("_origin_x", SettingKindE::FLOAT, &m_vOrigin.x);
  add_setting("_origin_y", SettingKindE::FLOAT, &m_vOrigin.y);
  add_setting("_origin_z", SettingKindE::FLOAT, &m_vOrigin.z);
  add_setting("_timeshift", SettingKindE::INT, &m_i32TimeShift);
  add_setting("_speed", SettingKindE::FLOAT, &m_f32Speed);
  // The eight generic parameters fill m_af32Params[0..7]. warp reads only [0], as the amplitude,
  // and [1], as the wave length.
  static const char* const PARAM_NAMES[8] = {"_param01", "_param02", "_param03", "_param04",
                                             "_param05", "_param06", "_param07", "_param08"};
  for (int i = 0; i < 8; ++i) add_setting(PARAM_NAMES[i], SettingKindE::FLOAT, &m_af32Params[i]);
}

Vec3C AsxWarpC::warp(const Vec3C& p, int32_t time) const {
  // Only function 2 deforms; every other value returns the point unchanged.
  if (m_i32Function != 2) return p;
  // The time since the shift as an unsigned difference: a shift later than
  // the time wraps around rather than going negative.
  const float e = static_cast<float>(static_cast<uint32_t>(time) - static_cast<uint32_t>(m_i32TimeShift));
  // A wave length of 0 has no spatial term: the whole mesh rises and falls.
  const float along = m_af32Params[1] != 0.0f ? p.x * 6.2831855f / m_af32Params[1] : 0.0f;
  // z gains amplitude × sin(2π·x / wave length + elapsed × speed × 0.002). For example, amplitude
  // 10, wave length 100, x 25 and elapsed 0 give sin(π/2) = 1, so z rises by 10. Elapsed 1000 at
  // speed 1 adds 2 radians. A non-finite result keeps the original z.
  const float z = p.z + m_af32Params[0] * std::sin(along + e * m_f32Speed * 0.002f);
  return {p.x, p.y, std::isfinite(z) ? z : p.z};
}

void AsxWarpC::fill_array(const AsxDrawContextC& dc) {
  const AsxMeshC* mesh = get_mesh();
  if (!mesh) return;
  AsxVertexArrayC& a = array();
  a.fill_from_mesh(*mesh);
  // The array slots are filled per face corner, so the count is clamped to whichever is smaller:
  // the mesh's index list or the array.
  const int n = mesh->get_index_count() < a.get_count() ? mesh->get_index_count() : a.get_count();
  for (int i = 0; i < n; ++i) {
    // Each corner's vertex is moved into origin-relative space, warped, then moved back, so x in
    // the wave is measured from the origin.
    const Vec3C v = mesh->get_vertex(mesh->get_vertex_index(i));
    a.set_position(i, m_vOrigin + warp(v - m_vOrigin, dc.m_i32EffectTime));
  }
}

// ---- point noise -----------------------------------------------------------

AsxPNoiseC::AsxPNoiseC() {
  add_setting("scale_x", SettingKindE::INT, &m_i32ScaleX);
  add_setting("scale_y", SettingKindE::INT, &m_i32ScaleY);
  add_setting("scale_z", SettingKindE::INT, &m_i32ScaleZ);
  add_setting("seed", SettingKindE::INT, &m_i32Seed);
  add_setting("density", SettingKindE::INT, &m_i32Density);
  add_setting("color_", SettingKindE::COLOR, &m_cColor);
}

std::vector<Vec3C> AsxPNoiseC::build_points(CrtRandomC& random) const {
  std::vector<Vec3C> points;
  for_each_point(random, [&points](const Vec3C& p) { points.push_back(p); });
  return points;
}

void AsxPNoiseC::for_each_point(CrtRandomC& random, FunctionRefC<void(const Vec3C&)> visit) const {
  // Reseeding on every call gives the same cloud for the same seed on every frame.
  random.seed(static_cast<uint32_t>(m_i32Seed));
  // A keyed density near 2^31 would freeze playback: no more points than
  // ASX_PNOISE_MAX_POINTS are drawn (the first ones, so sane clouds are whole).
  const int32_t density = std::min(m_i32Density, ASX_PNOISE_MAX_POINTS);
  // Density zero or below draws nothing. Each point consumes six generator values: three for the
  // signs, then three magnitudes.
  for (int32_t n = 0; n < density; ++n) {
    float sign[3];
    for (float& s : sign) s = (random.next() & 1) ? -1.0f : 1.0f;
    const float g1 = static_cast<float>(random.next());
    const float g2 = static_cast<float>(random.next());
    const float g3 = static_cast<float>(random.next());
    // Each coordinate is ±(generator value × RANDOM_UNIT × scale). For example, 16384 with scale
    // 100 gives about 50.0. With the default scale_z of 0 the cloud lies flat in z = 0.
    visit({sign[0] * g1 * RANDOM_UNIT * static_cast<float>(m_i32ScaleX),
           sign[1] * g2 * RANDOM_UNIT * static_cast<float>(m_i32ScaleY),
           sign[2] * g3 * RANDOM_UNIT * static_cast<float>(m_i32ScaleZ)});
  }
}

void AsxPNoiseC::draw_array(const AsxDrawContextC& dc) {
  // All attributes are saved, so the disabled texture and this colour do not outlast the draw.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_TEXTURE_2D);
  glColor4f(m_cColor.r, m_cColor.g, m_cColor.b, m_cColor.a);
  glBegin(GL_POINTS);
  // The draw context's shared generator is reseeded here, so afterwards it sits wherever the cloud
  // ended.
  for_each_point(draw_context_of(dc.m_pDevices).get_random(), [](const Vec3C& p) { glVertex3f(p.x, p.y, p.z); });
  glEnd();
  glPopAttrib();
}

// ---- cross array -----------------------------------------------------------

AsxCrossArrayC::AsxCrossArrayC() {
  add_setting("color_", SettingKindE::COLOR, &m_cColor);
  add_setting("size_", SettingKindE::FLOAT, &m_f32Size);
  add_setting("type_", SettingKindE::INT, &m_i32Type);
}

// Marker types: 1 is a line along x, 2 is three axis lines, 3 is a square in the xy plane, 4 is a
// cube made of two squares and four edges, 5 is an x line with two head strokes at +x, 6 is an X,
// and 7 is a V meeting at p. For example, type 6 at the origin with s = 1 gives (1,1,0)–(-1,-1,0)
// and (-1,1,0)–(1,-1,0).
void cross_marker(int32_t type, const Vec3C& p, float s, std::vector<Vec3C>& out) {
  const float x = p.x, y = p.y, z = p.z;
  const auto line = [&out](Vec3C a, Vec3C b) {
    out.push_back(a);
    out.push_back(b);
  };
  // The four edges of a square of half size s, lying in the plane z = zz.
  const auto square = [&](float zz) {
    line({x + s, y + s, zz}, {x - s, y + s, zz});
    line({x + s, y - s, zz}, {x - s, y - s, zz});
    line({x + s, y + s, zz}, {x + s, y - s, zz});
    line({x - s, y + s, zz}, {x - s, y - s, zz});
  };
  switch (type) {
    case 0:
      out.push_back(p);
      break;
    case 1:
      line({x + s, y, z}, {x - s, y, z});
      break;
    case 2:
      line({x + s, y, z}, {x - s, y, z});
      line({x, y + s, z}, {x, y - s, z});
      line({x, y, z + s}, {x, y, z - s});
      break;
    case 3:
      square(z);
      break;
    case 4:
      square(z + s);
      square(z - s);
      line({x + s, y + s, z + s}, {x + s, y + s, z - s});
      line({x - s, y - s, z + s}, {x - s, y - s, z - s});
      line({x + s, y - s, z + s}, {x + s, y - s, z - s});
      line({x - s, y + s, z + s}, {x - s, y + s, z - s});
      break;
    case 5:
      line({x + s, y, z}, {x - s, y, z});
      line({x + s, y, z}, {x + s / 2, y + s / 2, z});
      line({x + s, y, z}, {x + s / 2, y - s / 2, z});
      break;
    case 6:
      line({x + s, y + s, z}, {x - s, y - s, z});
      line({x - s, y + s, z}, {x + s, y - s, z});
      break;
    case 7:
      line({x + s, y + s, z}, p);
      line({x - s, y + s, z}, p);
      break;
    default:
      break;
  }
}

void AsxCrossArrayC::draw_array(const AsxDrawContextC&) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_TEXTURE_2D);
  glColor4f(m_cColor.r, m_cColor.g, m_cColor.b, m_cColor.a);
  const AsxMeshC* mesh = get_mesh();
  // This range matches the types cross_marker draws. The check also keeps the glBegin choice
  // consistent: points only for type 0, line pairs otherwise.
  if (mesh && m_i32Type >= 0 && m_i32Type <= 7) {
    // With vertex colours, each corner's colour replaces m_cColor for its own marker.
    const bool colours = mesh->get_color_vertex_count() > 0;
    std::vector<Vec3C> marker;
    glBegin(m_i32Type == 0 ? GL_POINTS : GL_LINES);
    // One marker per face corner, so a vertex shared by several faces gets a marker for each use.
    for (int i = 0; i < mesh->get_index_count(); ++i) {
      if (colours) {
        const RgbaColorC c = mesh->get_color_vertex(mesh->get_color_vertex_index(i));
        glColor4f(c.r, c.g, c.b, c.a);
      }
      // The same vector is reused for every corner and cleared first, so only this corner's
      // vertices are sent.
      marker.clear();
      cross_marker(m_i32Type, mesh->get_vertex(mesh->get_vertex_index(i)), m_f32Size, marker);
      for (const Vec3C& v : marker) glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
  }
  glPopAttrib();
}

// ---- texture ---------------------------------------------------------------

AsxTextureObjectC::AsxTextureObjectC() { add_setting("texture", SettingKindE::FILE_HANDLE, &m_rTexture); }

void AsxTextureObjectC::draw_array(const AsxDrawContextC& dc) {
  // Taken, so that a draw without this frame's update shows no stale file.
  const ShownPictureC shown = std::exchange(m_rTexture, {});
  // Without a file the mesh keeps its material's own texture.
  if (shown.m_pImportable) bind_picture(shown.m_pSource, dc.m_pDevice, SPRITE_TEXTURE_FLAGS);
  // Drawn even without a file, in which case the mesh keeps its material's own texture.
  AsxObjectC::draw_array(dc);
}
