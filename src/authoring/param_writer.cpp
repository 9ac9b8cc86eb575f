/*
 * Writes one parameter in the form param_reader reads back. Each setting is compared with `fresh`,
 * the same parameter as a new object has it, and written only when it differs. Without a fresh
 * parameter, or with one of another type, everything is written. Static values are read through
 * StaticViewC so getters give the static value even when keys exist. A result holding only "value"
 * becomes the plain value form.
 */
#include "authoring/param_writer.h"

#include <cstring>
#include <string>

#include "math/color.h"
#include "math/vec.h"
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/text_param.h"
#include "param/vector_param.h"

namespace {

// The same shapes read_numbers accepts: one number bare, otherwise an array.
JsonT numbers(const float* v, int n) {
  if (n == 1) return float_to_json(v[0]);
  JsonT a = JsonT::array();
  for (int i = 0; i < n; ++i) a.push_back(float_to_json(v[i]));
  return a;
}

// Bitwise, so 0 and -0 differ and a NaN equals the same bits; defaults are recognised exactly.
bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal as written: compares the texts, so -0 and 0 differ as they do in a file.
bool same(const JsonT& a, const JsonT& b) { return a.dump() == b.dump(); }

// The label of `v` when exactly one label has that name, so the reader maps
// it back to `v`; else the number.
JsonT int_value(const IntParamC* p, int32_t v) {
  // The last label holding `v` gives the name. With labels 1 "on" and 2 "on", the number 1 is
  // written, since the reader takes the first name that matches.
  const char* name = nullptr;
  for (int i = 0; i < p->get_label_count(); ++i)
    if (p->get_label_value(i) == v) name = p->get_label_name(i);
  if (!name) return v;
  for (int i = 0; i < p->get_label_count(); ++i)
    if (p->get_label_value(i) != v && std::strcmp(p->get_label_name(i), name) == 0) return v;
  return name;
}

// Clears PARAM_ANIMATED for its lifetime, so getters answer the static value.
class StaticViewC {
 public:
  // Copying is deleted, so the saved flags are restored once, when the view ends.
  explicit StaticViewC(ParameterC* param) : m_pParam(param), m_ui32Flags(param->get_flags()) {
    param->set_flags(m_ui32Flags & ~PARAM_ANIMATED);
  }
  ~StaticViewC() { m_pParam->set_flags(m_ui32Flags); }
  StaticViewC(const StaticViewC&) = delete;
  StaticViewC& operator=(const StaticViewC&) = delete;

 private:
  ParameterC* m_pParam;
  uint32_t m_ui32Flags;
};

JsonT static_value(ParameterC* param, const FileReferenceT& reference) {
  // The view lasts through the whole switch, so every getter reads the static value.
  StaticViewC view(param);
  switch (param->get_type()) {
    case PARAM_TYPE_INT: {
      auto* p = static_cast<IntParamC*>(param);
      int32_t v = 0;
      p->get_value(0, &v);
      return int_value(p, v);
    }
    case PARAM_TYPE_FLOAT: {
      float v = 0;
      static_cast<FloatParamC*>(param)->get_value(0, &v);
      return float_to_json(v);
    }
    case PARAM_TYPE_VECTOR2: {
      Vec2C v;
      static_cast<Vec2ParamC*>(param)->get_value(0, &v);
      const float f[] = {v.x, v.y};
      return numbers(f, 2);
    }
    case PARAM_TYPE_VECTOR3: {
      Vec3C v;
      static_cast<Vec3ParamC*>(param)->get_value(0, &v);
      const float f[] = {v.x, v.y, v.z};
      return numbers(f, 3);
    }
    case PARAM_TYPE_COLOR: {
      RgbaColorC v;
      static_cast<ColorParamC*>(param)->get_value(0, &v);
      const float f[] = {v.r, v.g, v.b, v.a};
      return numbers(f, 4);
    }
    case PARAM_TYPE_TEXT:
      return static_cast<TextParamC*>(param)->get_value(0, nullptr, 0);
    case PARAM_TYPE_FILE:
      return reference(static_cast<FileParamC*>(param)->get_file_at(0));
    default:
      return nullptr;
  }
}

// {"min": ..., "max": ...} of the limited types; null for the others.
JsonT limits(const ParameterC* param) {
  // Colors get null, matching fields_of, which gives colors no "min" or "max". get_range's answer
  // is unused; lo and hi stay zero if it fills nothing.
  JsonT out = JsonT::object();
  switch (param->get_type()) {
    case PARAM_TYPE_INT: {
      const auto* p = static_cast<const IntParamC*>(param);
      out["min"] = p->get_min();
      out["max"] = p->get_max();
      return out;
    }
    case PARAM_TYPE_FLOAT:
    case PARAM_TYPE_VECTOR2:
    case PARAM_TYPE_VECTOR3: {
      float lo[KEY_MAX_COMPONENTS] = {};
      float hi[KEY_MAX_COMPONENTS] = {};
      param->get_range(lo, hi);
      const int n = param->get_type() == PARAM_TYPE_FLOAT ? 1 : param->get_type() == PARAM_TYPE_VECTOR2 ? 2 : 3;
      out["min"] = numbers(lo, n);
      out["max"] = numbers(hi, n);
      return out;
    }
    default:
      return nullptr;
  }
}

bool has_increment(int32_t type) {
  return type == PARAM_TYPE_INT || type == PARAM_TYPE_FLOAT || type == PARAM_TYPE_VECTOR2 ||
         type == PARAM_TYPE_VECTOR3;
}

JsonT increment(const ParameterC* param) {
  // Int increments are written as int32, dropping any fraction of the stored float.
  if (param->get_type() == PARAM_TYPE_INT) return static_cast<int32_t>(param->get_increment());
  return float_to_json(param->get_increment());
}

JsonT labels(const IntParamC* param) {
  JsonT out = JsonT::array();
  for (int i = 0; i < param->get_label_count(); ++i)
    out.push_back({param->get_label_value(i), param->get_label_name(i)});
  return out;
}

// What add_key gives a new key of this track.
int32_t default_key_flags(const AnimTrackC* track) {
  // key_json compares against this, so keys the reader made without flags come back without them.
  if (track->get_key_type() == KEY_TYPE_FILE) return KEY_FILE;
  return track->get_key_type() == KEY_TYPE_INT ? KEY_HOLD : KEY_SMOOTH;
}

JsonT key_json(const AnimTrackC* track, const TimeKeyC* key, const FileReferenceT& reference) {
  JsonT out = JsonT::object();
  out["time"] = key->get_time();
  // KEY_EDITOR_MARK is dropped before comparing and writing.
  const int32_t flags = key->get_key_flags() & ~KEY_EDITOR_MARK;
  if (const auto* file_key = dynamic_cast<const FileKeyC*>(key)) {
    out["value"] = reference(file_key->get_file());
    if (file_key->get_frame_offset() != 0) out["frame_offset"] = file_key->get_frame_offset();
    // Compared with read_file_key's own defaults of offset 0 and speed 1, because the reader sets
    // those whenever they are absent.
    if (!same_float(file_key->get_speed(), 1.0f)) out["speed"] = float_to_json(file_key->get_speed());
    if (flags != KEY_FILE) out["flags"] = flags_to_json(static_cast<uint32_t>(flags));
    return out;
  }
  const auto* k = static_cast<const KeyframeC*>(key);
  out["value"] = numbers(k->get_value_array(), track->get_component_count());
  if (flags != default_key_flags(track)) {
    // The three plain interpolations are written by name; any other combination is written as raw
    // flags, which the reader also takes.
    if (flags == KEY_LINEAR || flags == KEY_SMOOTH || flags == KEY_HOLD) {
      out["interpolation"] = named_value_to_json(INTERPOLATION_NAMES, flags);
    } else {
      out["flags"] = flags_to_json(static_cast<uint32_t>(flags));
    }
  }
  const struct {
    const char* m_sName;
    float m_f32Value;
  } settings[] = {{"tension", k->get_tension()},   {"continuity", k->get_continuity()}, {"bias", k->get_bias()},
                  {"ease_in", k->get_ease_in()},   {"ease_out", k->get_ease_out()}};
  // Only values that are not exactly 0 bit for bit are written.
  for (const auto& s : settings)
    if (!same_float(s.m_f32Value, 0.0f)) out[s.m_sName] = float_to_json(s.m_f32Value);
  return out;
}

// The file parameter's static mapping and filters.
void write_file_fields(FileParamC* p, FileParamC* fresh, JsonT& out) {
  // Without a fresh parameter, offset and speed are compared with 0 and 1, but both filters are
  // always written.
  int32_t offset = 0;
  float speed = 1.0f;
  {
    StaticViewC view(p);
    offset = p->get_frame_offset(0);
    speed = p->get_speed(0);
  }
  int32_t fresh_offset = 0;
  float fresh_speed = 1.0f;
  if (fresh) {
    StaticViewC view(fresh);
    fresh_offset = fresh->get_frame_offset(0);
    fresh_speed = fresh->get_speed(0);
  }
  if (offset != fresh_offset) out["frame_offset"] = offset;
  if (!same_float(speed, fresh_speed)) out["speed"] = float_to_json(speed);
  if (!fresh || !(p->get_family_filter() == fresh->get_family_filter()))
    out["family_filter"] = flags_to_json(p->get_family_filter().m_ui32Family);
  if (!fresh || !(p->get_class_filter() == fresh->get_class_filter()))
    out["class_filter"] = class_id_text(p->get_class_filter());
}

}  // namespace

bool write_parameter(ParameterC* param, ParameterC* fresh, const FileReferenceT& reference, JsonT& out) {
  const int32_t type = param->get_type();
  // A fresh parameter of another type is ignored, as if there were none.
  if (fresh && fresh->get_type() != type) fresh = nullptr;
  out = JsonT::object();

  const JsonT value = static_value(param, reference);
  // The JSON texts are compared, so a label name and a number never count as equal.
  if (!fresh || !same(value, static_value(fresh, reference))) out["value"] = value;

  // expected_flags tracks what the reader would produce without "flags": fresh's flags, with
  // PARAM_CLAMPED adjusted by written limits and PARAM_ANIMATED added for keys.
  uint32_t expected_flags = fresh ? fresh->get_flags() : 0;
  if (has_increment(type) && (!fresh || !same_float(param->get_increment(), fresh->get_increment())))
    out["increment"] = increment(param);
  const JsonT range = limits(param);
  if (!range.is_null() && (!fresh || !same(range, limits(fresh)))) {
    out["min"] = range["min"];
    out["max"] = range["max"];
    // set_range decides clamping from the limits; the flags below say the rest.
    expected_flags &= ~PARAM_CLAMPED;
    // Written limits 0 to 1 expect clamping; limits 5 to 5 expect none.
    if (!same(range["min"], range["max"])) expected_flags |= PARAM_CLAMPED;
  }
  if (type == PARAM_TYPE_INT) {
    const JsonT own = labels(static_cast<IntParamC*>(param));
    if (!fresh || !same(own, labels(static_cast<IntParamC*>(fresh)))) out["labels"] = own;
  }
  if (!fresh || param->get_spare() != fresh->get_spare()) out["spare"] = param->get_spare();
  if (type == PARAM_TYPE_FILE)
    write_file_fields(static_cast<FileParamC*>(param), static_cast<FileParamC*>(fresh), out);

  if (const AnimTrackC* track = param->get_track()) {
    if (track->get_key_count() > 0) {
      JsonT keys = JsonT::array();
      for (int i = 0; i < track->get_key_count(); ++i) keys.push_back(key_json(track, track->get_key(i), reference));
      out["keys"] = keys;
      expected_flags |= PARAM_ANIMATED;
    }
    const AnimTrackC* fresh_track = fresh ? fresh->get_track() : nullptr;
    // RANGE_HOLD is the mode used when there is no fresh track.
    const int32_t before = fresh_track ? fresh_track->get_before_mode() : RANGE_HOLD;
    const int32_t after = fresh_track ? fresh_track->get_after_mode() : RANGE_HOLD;
    if (track->get_before_mode() != before)
      out["before"] = named_value_to_json(RANGE_MODE_NAMES, track->get_before_mode());
    if (track->get_after_mode() != after) out["after"] = named_value_to_json(RANGE_MODE_NAMES, track->get_after_mode());
  }
  // Without a fresh parameter, the flags are always written.
  if (!fresh || param->get_flags() != expected_flags) out["flags"] = flags_to_json(param->get_flags());

  // Nothing differs from fresh, so there is nothing to describe.
  if (out.empty()) return false;
  if (out.size() == 1 && out.contains("value")) out = JsonT(value);
  return true;
}
