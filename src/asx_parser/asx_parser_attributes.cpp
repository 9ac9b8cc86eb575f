// Custom attributes: each becomes an engine parameter of the node's
// attribute group, animated on the effect's timeline when the scene file
// gives it keys.
#include <cmath>
#include <strings.h>

#include "asx/asx_time_context.h"
#include "asx_parser/asx_parser_blocks.h"
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "plugin/import_context.h"
#include "timeline/time_base.h"

namespace {


// Each value equals the position of its name in TYPES in type_code.
enum : int32_t { CA_FLOAT = 0, CA_INT = 1, CA_BOOL = 2, CA_COLOR = 3, CA_NODE = 4, CA_TEXMAP = 5 };

// Case-insensitive. An unknown type name falls back to CA_FLOAT, so the attribute becomes a float
// parameter.
int32_t type_code(const std::string& name) {
  static const char* const TYPES[] = {"TYPE_FLOAT", "TYPE_INT", "TYPE_BOOL", "TYPE_COLOR", "TYPE_INODE", "TYPE_TEXMAP"};
  for (int32_t i = 0; i < 6; ++i)
    if (strcasecmp(name.c_str(), TYPES[i]) == 0) return i;
  return CA_FLOAT;
}

// The quoted names of a value list: "a", "b", "c".
std::vector<std::string> value_names(const std::string& list) {
  std::vector<std::string> names;
  // A blank list gives no names at all, not one empty name.
  if (list.find_first_not_of(" \t") == std::string::npos) return names;
  size_t start = 0;
  // The "<=" bound lets the last item after the final comma be read. For example, "\"a\", \"b\""
  // gives a and b, while "a," gives "a" and "".
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(start, comma - start);
    const size_t open = item.find('"');
    if (open != std::string::npos) {
      const size_t close = item.find('"', open + 1);
      // A quoted item gives the text between its first quote and the next one. Without a closing
      // quote it takes the rest of the item.
      item = item.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    } else {
      const size_t first = item.find_first_not_of(" \t");
      const size_t last = item.find_last_not_of(" \t");
      item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
    }
    names.push_back(item);
    start = comma + 1;
  }
  return names;
}

int32_t truncated(float v) { return truncate_to_int32(v); }

// One attribute as its lines give it.
struct AttributeC {
  std::string m_sName;
  int32_t m_i32Type = CA_FLOAT;
  float m_f32Value = 0.0f;
  RgbaColorC m_cColor{0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<std::string> m_rValueNames;
  FileHandleC* m_pFile = nullptr;
  bool m_bLinearFloats = false;
  std::unique_ptr<AsxFloatTrackC> m_pFloatTrack;
  std::unique_ptr<AsxVectorTrackC> m_pColorTrack;
};

// Builds one parameter per type. CA_NODE and any other code give null, so the attribute is
// dropped.
ParameterC* make_parameter(const AttributeC& a) {
  const char* name = a.m_sName.c_str();
  switch (a.m_i32Type) {
    case CA_FLOAT:
      return new FloatParamC(nullptr, name, a.m_f32Value, 0, PARAM_STYLE_PLAIN, true, 0.0f, 0.0f, 0.01f);
    case CA_INT: {
      const int32_t n = static_cast<int32_t>(a.m_rValueNames.size());
      if (n == 0) return new IntParamC(nullptr, name, truncated(a.m_f32Value), 0, PARAM_STYLE_PLAIN, true, 0, 0, 1);
      // With value names the parameter becomes a choice numbered from 1, where name i gets label i
      // + 1. For example, names "low" and "high" give 1 "low" and 2 "high".
      auto* p = new IntParamC(nullptr, name, truncated(a.m_f32Value), 0, PARAM_STYLE_CHOICE, true, 1, n, 1);
      for (int32_t i = 0; i < n; ++i) p->add_label(i + 1, a.m_rValueNames[static_cast<size_t>(i)].c_str());
      return p;
    }
    case CA_BOOL: {
      // A bool is a 0 or 1 choice labelled "false" and "true".
      auto* p = new IntParamC(nullptr, name, truncated(a.m_f32Value), 0, PARAM_STYLE_CHOICE, true, 0, 1, 1);
      p->add_label(0, "false");
      p->add_label(1, "true");
      return p;
    }
    case CA_COLOR:
      return new ColorParamC(nullptr, name, a.m_cColor, 0, PARAM_STYLE_COLOR, true);
    case CA_TEXMAP: {
      auto* p = new FileParamC(nullptr, name, ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 0, PARAM_STYLE_FILE,
                               true);
      if (a.m_pFile) p->set_file(0, a.m_pFile);
      return p;
    }
    default:
      return nullptr;
  }
}

}  // namespace

namespace {

// Scene ticks to engine ticks: whole frames from the scene's first frame,
// at the scene's frame speed. False when the scene timing gives no time.
bool engine_time(int32_t key_time, int32_t ticks_per_frame, int32_t first_frame, int32_t frame_speed,
                 const TimeBaseC& time_base, int32_t& out) {
  // With zero ticks per frame or a zero frame speed there is no time, and the caller drops the
  // key.
  if (ticks_per_frame == 0 || frame_speed == 0) return false;
  // The product is computed in 64 bits so it cannot overflow, and the division truncates toward
  // zero. For example, 160 ticks per frame, first frame 10 and key 2080 give (2080 - 1600) / 160 =
  // 3. A key at 1520 gives -80 / 160 = 0.
  const int64_t frame = (static_cast<int64_t>(key_time) - static_cast<int64_t>(ticks_per_frame) * first_frame) /
                        ticks_per_frame;
  const double ticks = time_base.to_ticks(static_cast<double>(frame), frame_speed);
  // The bounds keep the cast within int32. The ticks are truncated toward zero, so a value just
  // above -2147483649 becomes INT32_MIN.
  if (!std::isfinite(ticks) || ticks >= 2147483648.0 || ticks <= -2147483649.0) return false;
  out = static_cast<int32_t>(std::trunc(ticks));
  return true;
}

struct SceneTimingC {
  int32_t m_i32TicksPerFrame;
  int32_t m_i32FirstFrame;
  int32_t m_i32FrameSpeed;
  const TimeBaseC& m_rTimeBase;
};

// The attribute's keys on the effect's timeline (float attributes of every
// type through a one-component track), or null without keys.
AnimTrackC* attribute_track(const AttributeC& a, const SceneTimingC& timing) {
  const bool color = a.m_i32Type == CA_COLOR;
  // A colour attribute uses only its colour track, and every other type uses only its float track.
  // Without that track the parameter stays unanimated.
  if (color ? !a.m_pColorTrack : !a.m_pFloatTrack) return nullptr;
  auto* track = new AnimTrackC(color ? KEY_TYPE_COLOR : KEY_TYPE_FLOAT);
  const auto add = [&](const AsxTcbKeyC& k) -> KeyframeC* {
    int32_t time = 0;
    if (!engine_time(k.get_time(), timing.m_i32TicksPerFrame, timing.m_i32FirstFrame, timing.m_i32FrameSpeed,
                     timing.m_rTimeBase, time)) {
      debug_printf("ASX parser: attribute \"%s\": the scene timing gives key %d no time; dropped\n",
                   a.m_sName.c_str(), k.get_time());
      return nullptr;
    }
    // When add_key gives no KeyframeC, the key's values are not set.
    return dynamic_cast<KeyframeC*>(track->add_key(time));
  };
  if (color) {
    for (int i = 0; i < a.m_pColorTrack->get_key_count(); ++i) {
      const AsxVectorKeyC& k = *a.m_pColorTrack->get_key(i);
      if (KeyframeC* key = add(k)) {
        const float v[4] = {k.get_value().x, k.get_value().y, k.get_value().z, 1.0f};
        key->set_values(v);
        // Colour keys are always linear and have alpha 1.
        key->set_key_flags(KEY_LINEAR);
      }
    }
  } else {
    // The last rule to match wins: a bool holds its keys, an int with value names is linear, and
    // other types are linear or smooth by their control keyword.
    int32_t flags = a.m_bLinearFloats ? KEY_LINEAR : KEY_SMOOTH;
    if (a.m_i32Type == CA_BOOL) flags = KEY_HOLD;
    if (a.m_i32Type == CA_INT && !a.m_rValueNames.empty()) flags = KEY_LINEAR;
    for (int i = 0; i < a.m_pFloatTrack->get_key_count(); ++i) {
      const AsxFloatKeyC& k = *a.m_pFloatTrack->get_key(i);
      if (KeyframeC* key = add(k)) {
        const float value = k.get_value();
        const float in = k.get_in_tangent();
        const float out = k.get_out_tangent();
        key->set_values(&value);
        key->set_in_tangent(&in);
        key->set_out_tangent(&out);
        key->set_tension(k.get_tension());
        key->set_continuity(k.get_continuity());
        key->set_bias(k.get_bias());
        key->set_ease_in(k.get_ease_in());
        key->set_ease_out(k.get_ease_out());
        key->set_key_flags(flags);
      }
    }
  }
  // Keys are sorted only after all of them have been added, and the tangents are then computed
  // over the sorted keys.
  track->sort_keys();
  track->update_tangents();
  return track;
}

// Hands `track` to the parameter in place of the one it was made with.
void animate(ParameterC& param, AnimTrackC* track) {
  // The new track is set before the old one is released.
  AnimTrackC* made = param.get_track();
  param.set_track(track);
  if (made) made->release();
  param.add_flags(PARAM_ANIMATED);
}

}  // namespace

const TimeBaseC& AsxParserC::attribute_time_base() {
  // Keys convert with the timing of the production the scene goes into.
  if (const TimeBaseC* base = m_pImportContext ? m_pImportContext->get_time_base() : nullptr) return *base;
  // Warns at most once per parse, because parse_text clears the flag.
  if (!m_bWarnedTimeBase) {
    static constexpr const char* TEXT =
        "To properly load Custom Attributes, you have to include at least one ASX_PLAYER into scene before import "
        "plugin.\nIf you did changes in timing of the demo (demo properties), I could cause wrong Custom Attributes "
        "keys.";
    if (m_pImportContext) {
      m_pImportContext->warn(TEXT);
    } else {
      show_message_box("Warning", TEXT, MessageIconE::WARNING);
    }
    m_bWarnedTimeBase = true;
  }
  return asx_default_time_base();
}

void AsxParserC::read_custom_attributes(AsxNodeC& node) {
  // The timing is captured once per attribute block. attribute_time_base runs here even when no
  // attribute has keys, so the warning may appear anyway.
  const SceneTimingC timing{m_i32TicksPerFrame, m_i32FirstFrame, m_i32FrameSpeed, attribute_time_base()};
  const auto finish = [&](const AttributeC& a) {
    // A parameter that cannot be made drops the attribute and its keys together.
    if (ParameterC* param = make_parameter(a)) {
      if (AnimTrackC* track = attribute_track(a, timing)) animate(*param, track);
      node.add_attribute(param);
    }
  };

  std::unique_ptr<AttributeC> current;
  read_block([&](AsxLineReaderC& l) {
    if (l.is("*CA_NAME")) {
      // A new *CA_NAME finishes the attribute before it, so attributes without braces also work.
      if (current) finish(*current);
      current = std::make_unique<AttributeC>();
      current->m_sName = l.get_quoted();
      return true;
    }
    // Before the first *CA_NAME every line is unknown, so a "}" there ends the block.
    if (!current) return false;
    AttributeC& a = *current;
    // While an attribute is open, a "}" finishes it and is claimed here. The block ends only at a
    // "}" that comes with no attribute open.
    if (l.is_close()) {
      finish(a);
      current.reset();
    } else if (l.is("*CA_TYPE")) {
      a.m_i32Type = type_code(l.get_quoted());
    } else if (l.is("*NODE_NAME")) {
      // The node an attribute of node type names; kept by nothing.
    } else if (l.is("*MAP_DIFFUSE")) {
      std::string path;
      read_bitmap_path(path);
      // The lookup runs even when the block gives no *BITMAP, with an empty path.
      a.m_pFile = find_texture(path);
      if (!a.m_pFile) debug_output("NO file HANDLE!!!\n");
    } else if (l.is("*CA_VALUE")) {
      l.scan_floats(&a.m_f32Value, 1);
    } else if (l.is("*CA_COLOR_VALUE")) {
      float c[3] = {};
      l.scan_floats(c, 3);
      a.m_cColor = {c[0], c[1], c[2], 1.0f};
    } else if (l.is("*CA_VALUE_NAMES")) {
      a.m_rValueNames = value_names(l.get_value_list());
    } else if (l.is("*CONTROL_COLOR_LINEAR")) {
      a.m_pColorTrack = AsxTrackReaderC(*this).read_color();
    } else if (AsxTrackReaderC::is_float_control(l)) {
      // Any float control keyword gives the keys. Only "*CONTROL_FLOAT_LINEAR" marks them linear.
      a.m_bLinearFloats = l.is("*CONTROL_FLOAT_LINEAR");
      a.m_pFloatTrack = AsxTrackReaderC(*this).read_float();
    } else {
      return false;
    }
    return true;
  });
  // The text ended inside an attribute.
  if (current) finish(*current);
}
