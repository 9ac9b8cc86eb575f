/*
 * Applies one described parameter to an effect's parameter. read_parameter sends a plain value
 * straight to the static setter. An object form is first checked against the fields its type
 * allows. Then increment, limits, labels, spare and file filters are set, static values are
 * written while the parameter is static, keys are added through its track, and the chosen flags
 * are put in place last. Each fail call ends the read at the offending place, so every line after
 * a check may assume it passed.
 */
#include "authoring/param_reader.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "authoring/description_format.h"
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
#include "plugin/imported_file.h"

namespace {

// Saved texts of a text parameter are cut to this length.
constexpr size_t TEXT_PARAM_LIMIT = 1024;
// The length passed to as_text for label names, as TEXT_PARAM_LIMIT is for texts.
constexpr size_t LABEL_LIMIT = 255;

// Float components of a type's value: 0 for text and file parameters.
int components_of(int32_t type) {
  // Zero makes read_value fail with "unknown type". Int, text and file return in read_value before
  // this is reached.
  switch (type) {
    case PARAM_TYPE_INT:
    case PARAM_TYPE_FLOAT: return 1;
    case PARAM_TYPE_VECTOR2: return 2;
    case PARAM_TYPE_VECTOR3: return 3;
    case PARAM_TYPE_COLOR: return 4;
    default: return 0;
  }
}

// One number, or an array of `n` numbers.
void read_numbers(const JsonPlaceC& place, int n, float* out) {
  if (n == 1) {
    out[0] = place.as_float();
    return;
  }
  // Indexed by the count, so entries 0 and 1 only hold places; n is 2 to 4 here because n == 1
  // returned above.
  static const char* const SHAPES[] = {"", "", "[x, y]", "[x, y, z]", "[r, g, b, a]"};
  // The length must match exactly: [1, 2, 3] given for a Vec2 fails.
  if (!place.get().is_array() || place.get().size() != static_cast<size_t>(n))
    place.fail("expected " + std::to_string(n) + " numbers " + SHAPES[n]);
  for (int i = 0; i < n; ++i) out[i] = place.item(static_cast<size_t>(i)).as_float();
}

JsonT numbers_text(const float* v, int n) {
  if (n == 1) return float_to_json(v[0]);
  JsonT a = JsonT::array();
  for (int i = 0; i < n; ++i) a.push_back(float_to_json(v[i]));
  return a;
}

// A static value outside the limits of a clamping parameter would be changed
// by the setter; the author is told instead.
void check_range(const ParameterC* param, const JsonPlaceC& place, const float* v, int n) {
  // Ranges are checked for colors always and for other types only when clamped. The first
  // component outside fails: for a clamped float with range 0 to 1, a value of 1.5 is refused.
  float lo[KEY_MAX_COMPONENTS] = {};
  float hi[KEY_MAX_COMPONENTS] = {};
  if (!param->get_range(lo, hi)) return;
  if (param->get_type() != PARAM_TYPE_COLOR && !param->is_clamped()) return;
  for (int i = 0; i < n; ++i) {
    if (v[i] >= lo[i] && v[i] <= hi[i]) continue;
    place.fail("value " + numbers_text(v, n).dump() + " is outside the parameter's range " +
               numbers_text(lo, n).dump() + " to " + numbers_text(hi, n).dump());
  }
}

int32_t read_int_value(IntParamC* param, const JsonPlaceC& place) {
  // A text counts as a label name only when labels exist. Names are compared in order and the
  // first match wins; the list in the message is complete only when nothing matched.
  if (place.get().is_string() && param->get_label_count() > 0) {
    const std::string name = place.as_text();
    std::string list;
    for (int i = 0; i < param->get_label_count(); ++i) {
      if (name == param->get_label_name(i)) return param->get_label_value(i);
      list += std::string(list.empty() ? "" : ", ") + param->get_label_name(i);
    }
    place.fail("no label \"" + name + "\" (labels: " + list + ")");
  }
  const int32_t v = place.as_int32();
  // Ints are checked only when clamped, like check_range but without a case for colors.
  if (param->is_clamped() && (v < param->get_min() || v > param->get_max()))
    place.fail("value " + std::to_string(v) + " is outside the parameter's range " + std::to_string(param->get_min()) +
               " to " + std::to_string(param->get_max()));
  return v;
}

// A file of the list the parameter takes, or null.
FileHandleC* read_file_value(FileParamC* param, const JsonPlaceC& place, const FileLookupT& find_file) {
  // Null means no file. An unknown reference fails inside find_file.
  if (place.get().is_null()) return nullptr;
  FileHandleC* file = find_file(place);
  if (!param->accepts(file)) {
    std::string wanted;
    // The message names only the filters that are set, joined by " and" when both are.
    if (param->get_family_filter().m_ui32Family != FAMILY_NONE)
      wanted += " family " + flags_to_json(param->get_family_filter().m_ui32Family).get<std::string>();
    if (!param->get_class_filter().is_null())
      wanted += std::string(wanted.empty() ? "" : " and") + " class " + class_id_text(param->get_class_filter());
    place.fail("the parameter does not take this file (it takes" + wanted + ")");
  }
  return file;
}

// The static value, set through the parameter's own setter.
void read_value(ParameterC* param, const JsonPlaceC& place, const FileLookupT& find_file) {
  // Int, text and file values return from the first switch; the remaining types share number
  // reading and the range check.
  const int32_t type = param->get_type();
  float v[KEY_MAX_COMPONENTS] = {};
  switch (type) {
    case PARAM_TYPE_INT: {
      auto* p = static_cast<IntParamC*>(param);
      const int32_t value = read_int_value(p, place);
      p->set_value(0, &value);
      return;
    }
    case PARAM_TYPE_TEXT: {
      const std::string text = place.as_text(TEXT_PARAM_LIMIT);
      static_cast<TextParamC*>(param)->set_value(0, text.c_str());
      return;
    }
    case PARAM_TYPE_FILE: {
      auto* p = static_cast<FileParamC*>(param);
      p->set_file(0, read_file_value(p, place, find_file));
      return;
    }
    default:
      break;
  }
  const int n = components_of(type);
  if (n == 0) place.fail("parameter of unknown type " + std::to_string(type));
  read_numbers(place, n, v);
  // Checked before the setter, so a clamping setter never quietly alters a described value.
  check_range(param, place, v, n);
  switch (type) {
    case PARAM_TYPE_FLOAT:
      static_cast<FloatParamC*>(param)->set_value(0, v);
      break;
    case PARAM_TYPE_VECTOR2: {
      const Vec2C value{v[0], v[1]};
      static_cast<Vec2ParamC*>(param)->set_value(0, &value);
      break;
    }
    case PARAM_TYPE_VECTOR3: {
      const Vec3C value{v[0], v[1], v[2]};
      static_cast<Vec3ParamC*>(param)->set_value(0, &value);
      break;
    }
    case PARAM_TYPE_COLOR: {
      const RgbaColorC value{v[0], v[1], v[2], v[3]};
      static_cast<ColorParamC*>(param)->set_value(0, &value);
      break;
    }
    default:
      break;
  }
}

// "min" and "max" together, through set_range (which decides clamping).
void read_limits(ParameterC* param, const JsonPlaceC& place) {
  // A lone "min" or "max" fails. This is only reached for int, float and vector types, because
  // fields_of lists "min" and "max" for no other type.
  if (!place.has("min") || !place.has("max")) place.fail("give both \"min\" and \"max\"");
  const JsonPlaceC min_place = place.member("min");
  const JsonPlaceC max_place = place.member("max");
  const int32_t type = param->get_type();
  if (type == PARAM_TYPE_INT) {
    static_cast<IntParamC*>(param)->set_range(min_place.as_int32(), max_place.as_int32());
    return;
  }
  float lo[KEY_MAX_COMPONENTS] = {};
  float hi[KEY_MAX_COMPONENTS] = {};
  const int n = components_of(type);
  read_numbers(min_place, n, lo);
  read_numbers(max_place, n, hi);
  if (type == PARAM_TYPE_FLOAT) {
    static_cast<FloatParamC*>(param)->set_range(lo[0], hi[0]);
  } else if (type == PARAM_TYPE_VECTOR2) {
    static_cast<Vec2ParamC*>(param)->set_range({lo[0], lo[1]}, {hi[0], hi[1]});
  } else if (type == PARAM_TYPE_VECTOR3) {
    static_cast<Vec3ParamC*>(param)->set_range({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
  }
}

// [[value, "name"], ...], replacing the constructor's labels.
void read_labels(IntParamC* param, const JsonPlaceC& place) {
  // The labels are cleared first, so the list replaces the constructor's labels instead of adding
  // to them. Repeated values fail; repeated names are allowed.
  const size_t n = place.expect_array();
  param->clear_labels();
  std::vector<int32_t> seen;
  for (size_t i = 0; i < n; ++i) {
    const JsonPlaceC label = place.item(i);
    if (!label.get().is_array() || label.get().size() != 2) label.fail("expected [value, \"name\"]");
    const int32_t value = label.item(0).as_int32();
    for (int32_t s : seen)
      if (s == value) label.item(0).fail("label value " + std::to_string(value) + " is given twice");
    seen.push_back(value);
    param->set_label(value, label.item(1).as_text(LABEL_LIMIT));
  }
}

uint32_t read_key_flags(const JsonPlaceC& key) {
  // "flags" holds raw key flags. "interpolation" is a name looked up in INTERPOLATION_NAMES. This
  // is only called when one of the two is present.
  if (key.has("interpolation") && key.has("flags")) key.fail("give either \"interpolation\" or \"flags\"");
  if (key.has("flags")) return key.member("flags").as_flags();
  const JsonPlaceC place = key.member("interpolation");
  const std::string name = place.get().is_string() ? place.as_text() : "";
  for (const NamedValueC& n : INTERPOLATION_NAMES)
    if (name == n.m_sName) return static_cast<uint32_t>(n.m_i32Value);
  place.fail("expected \"linear\", \"smooth\" or \"hold\" (other key flags go in \"flags\")");
}

void read_float_key(KeyframeC* key, const JsonPlaceC& place, int components) {
  // Unlisted fields fail. Fields left out keep what add_key gave the new key, unlike file keys.
  place.expect_object({"time", "value", "interpolation", "flags", "tension", "continuity", "bias", "ease_in",
                       "ease_out"});
  if (place.has("value")) {
    float v[KEY_MAX_COMPONENTS] = {};
    read_numbers(place.member("value"), components, v);
    key->set_values(v);
  }
  if (place.has("interpolation") || place.has("flags")) key->set_key_flags(static_cast<int32_t>(read_key_flags(place)));
  if (place.has("tension")) key->set_tension(place.member("tension").as_float());
  if (place.has("continuity")) key->set_continuity(place.member("continuity").as_float());
  if (place.has("bias")) key->set_bias(place.member("bias").as_float());
  if (place.has("ease_in")) key->set_ease_in(place.member("ease_in").as_float());
  if (place.has("ease_out")) key->set_ease_out(place.member("ease_out").as_float());
}

// A file key stands alone: what it does not give is no file, offset 0 and
// speed 1, not what the key before it holds.
void read_file_key(FileParamC* param, FileKeyC* key, const JsonPlaceC& place, const FileLookupT& find_file) {
  // Offset and speed always get a value; key flags change only when given.
  place.expect_object({"time", "value", "frame_offset", "speed", "flags"});
  key->set_file(place.has("value") ? read_file_value(param, place.member("value"), find_file) : nullptr);
  key->set_frame_offset(place.has("frame_offset") ? place.member("frame_offset").as_int32() : 0);
  key->set_speed(place.has("speed") ? place.member("speed").as_float() : 1.0f);
  if (place.has("flags")) key->set_key_flags(static_cast<int32_t>(place.member("flags").as_flags()));
}

void read_keys(ParameterC* param, const JsonPlaceC& place, const FileLookupT& find_file) {
  // Times must strictly increase. Keys at 0, 10, 10 fail at the third with "two keys at tick 10";
  // keys at 0, 20, 10 fail with the order message. The first key may take any time.
  AnimTrackC* track = param->get_track();
  if (!track) place.fail("this parameter cannot be animated");
  const size_t n = place.expect_array();
  const bool file_track = track->get_key_type() == KEY_TYPE_FILE;
  int32_t previous = 0;
  for (size_t i = 0; i < n; ++i) {
    const JsonPlaceC key_place = place.item(i);
    if (!key_place.get().is_object()) key_place.fail("expected a key object {\"time\": ..., \"value\": ...}");
    const JsonPlaceC time_place = key_place.member("time");
    const int32_t time = time_place.as_time();
    if (i > 0 && time == previous) time_place.fail("two keys at tick " + std::to_string(time));
    if (i > 0 && time < previous)
      time_place.fail("keys must be in time order: " + std::to_string(time) + " comes after " +
                      std::to_string(previous));
    previous = time;
    TimeKeyC* key = track->add_key(time);
    if (file_track) {
      read_file_key(static_cast<FileParamC*>(param), static_cast<FileKeyC*>(key), key_place, find_file);
    } else {
      read_float_key(static_cast<KeyframeC*>(key), key_place, track->get_component_count());
    }
  }
  // Called once, after every key is in place.
  track->update_tangents();
}

int32_t read_mode(const JsonPlaceC& place) {
  // The mode is taken from RANGE_MODE_NAMES and then limited to one byte.
  const int32_t mode = named_value_from_json(RANGE_MODE_NAMES, place);
  if (mode < 0 || mode > 255) place.fail("a mode is stored in one byte: 0 to 255");
  return mode;
}

// The fields a parameter of `type` may give in its object form.
std::vector<const char*> fields_of(int32_t type) {
  // Passed to expect_object to reject other fields. Colors take no increment or limits, texts take
  // no keys, and an unknown type gets an empty list.
  switch (type) {
    case PARAM_TYPE_INT:
      return {"value", "keys", "before", "after", "flags", "spare", "increment", "min", "max", "labels"};
    case PARAM_TYPE_FLOAT:
    case PARAM_TYPE_VECTOR2:
    case PARAM_TYPE_VECTOR3:
      return {"value", "keys", "before", "after", "flags", "spare", "increment", "min", "max"};
    case PARAM_TYPE_COLOR:
      return {"value", "keys", "before", "after", "flags", "spare"};
    case PARAM_TYPE_TEXT:
      return {"value", "flags", "spare"};
    case PARAM_TYPE_FILE:
      return {"value",  "keys",         "before", "after", "flags", "spare", "frame_offset", "speed",
              "family_filter", "class_filter"};
    default:
      return {};
  }
}

ClassKeyC read_class_filter(const JsonPlaceC& place) {
  // %n counts the characters consumed and does not add to the return of 2. "0x1:0x2" gives used 7,
  // equal to its length; "0x1:0x2x" also stops at 7 and fails.
  const std::string text = place.as_text();
  unsigned a = 0, b = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "0x%x:0x%x%n", &a, &b, &used) != 2 || used != static_cast<int>(text.size()))
    place.fail("expected a class id \"0x........:0x........\"");
  return ClassKeyC(a, b);
}

}  // namespace

void read_parameter(ParameterC* param, const JsonPlaceC& place, const FileLookupT& find_file) {
  const int32_t type = param->get_type();
  // Saving the flags, clearing PARAM_ANIMATED for the setter and restoring them makes the value
  // land in the static slot, with keys and flags left as they were.
  if (!place.get().is_object()) {
    // A plain value: the static value, nothing else changes.
    const uint32_t flags = param->get_flags();
    param->set_flags(flags & ~PARAM_ANIMATED);
    read_value(param, place, find_file);
    param->set_flags(flags);
    return;
  }
  place.expect_object(fields_of(type));
  // Increment and limits first: the limits decide clamping.
  if (place.has("increment")) {
    const JsonPlaceC p = place.member("increment");
    // The increment is stored as a float; an int parameter reads it as an int32 first.
    param->set_increment(type == PARAM_TYPE_INT ? static_cast<float>(p.as_int32()) : p.as_float());
  }
  if (place.has("min") || place.has("max")) read_limits(param, place);
  // The cast is valid because fields_of lists "labels" only for int parameters.
  if (place.has("labels")) read_labels(static_cast<IntParamC*>(param), place.member("labels"));
  if (place.has("spare")) {
    const JsonPlaceC p = place.member("spare");
    const int32_t spare = p.as_int32();
    if (spare < 1) p.fail("the spare value is at least 1");
    param->set_spare(spare);
  }
  if (type == PARAM_TYPE_FILE) {
    auto* p = static_cast<FileParamC*>(param);
    // The filters are set before "value" is read below, so read_file_value's accepts check uses
    // the described filters.
    if (place.has("family_filter")) p->set_family_filter(ClassFamilyIdC(place.member("family_filter").as_flags()));
    if (place.has("class_filter")) p->set_class_filter(read_class_filter(place.member("class_filter")));
  }

  const bool keyed = place.has("keys");
  // A given "flags" replaces every flag, PARAM_ANIMATED included. Otherwise the current flags,
  // which the limits may just have changed, gain PARAM_ANIMATED when keys are given.
  const uint32_t flags =
      place.has("flags") ? place.member("flags").as_flags() : param->get_flags() | (keyed ? PARAM_ANIMATED : 0);
  // Keys need PARAM_ANIMATABLE in the flags that will be set.
  if (keyed && !(flags & PARAM_ANIMATABLE)) place.member("keys").fail("this parameter cannot be animated");

  // Static values go in while the parameter is static, so no key is touched.
  param->set_flags(flags & ~PARAM_ANIMATED);
  if (place.has("value")) read_value(param, place.member("value"), find_file);
  if (type == PARAM_TYPE_FILE) {
    auto* p = static_cast<FileParamC*>(param);
    // The static file mapping goes in at index 0 while the parameter is static.
    if (place.has("frame_offset")) p->set_frame_offset(0, place.member("frame_offset").as_int32());
    if (place.has("speed")) p->set_speed(0, place.member("speed").as_float());
  }
  if (keyed) read_keys(param, place.member("keys"), find_file);
  // "before" and "after" are read after the keys; without a track, either one fails.
  if (AnimTrackC* track = param->get_track()) {
    if (place.has("before")) track->set_before_mode(read_mode(place.member("before")));
    if (place.has("after")) track->set_after_mode(read_mode(place.member("after")));
  } else if (place.has("before") || place.has("after")) {
    place.fail("this parameter has no track for \"before\" and \"after\"");
  }
  // Only now can PARAM_ANIMATED take effect, after the static values and keys are all in.
  param->set_flags(flags);
}
