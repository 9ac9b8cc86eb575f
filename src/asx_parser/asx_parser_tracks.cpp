/*
 * Reads keyframe tracks from the parser's line stream and attaches them to objects, cameras and
 * lights. Each read_* method creates a track, consumes its key lines through read_block, then
 * sorts the keys and calls prepare on the track; rotation tracks are prepared with true. The
 * animation readers use the is_*_control predicates to recognise a control keyword, then call the
 * matching track reader, which reads the block that follows. The camera and light readers remember
 * whether the last node name contained ".Target" and route position tracks by that.
 */
#include <cstring>

#include "asx/asx_camera.h"
#include "asx/asx_light.h"
#include "asx/asx_object.h"
#include "asx_parser/asx_parser_blocks.h"

namespace {

template <class KeyT>
void set_tcb(KeyT& key, const float* tcb_ease) {
  key.set_tension(tcb_ease[0]);
  key.set_continuity(tcb_ease[1]);
  key.set_bias(tcb_ease[2]);
  key.set_ease_in(tcb_ease[3]);
  key.set_ease_out(tcb_ease[4]);
}

// Returns at the first matching keyword; an empty list matches nothing.
bool is_any(const AsxLineReaderC& l, std::initializer_list<const char*> keywords) {
  for (const char* k : keywords)
    if (l.is(k)) return true;
  return false;
}

}  // namespace

bool AsxTrackReaderC::is_pos_control(const AsxLineReaderC& l) {
  // Three keywords are accepted per kind; the animation readers use these to choose which track
  // reader takes the next block.
  return is_any(l, {"*CONTROL_POS_TCB", "*CONTROL_POS_LINEAR", "*CONTROL_POS_TRACK"});
}
bool AsxTrackReaderC::is_rot_control(const AsxLineReaderC& l) {
  return is_any(l, {"*CONTROL_ROT_TCB", "*CONTROL_ROT_LINEAR", "*CONTROL_ROT_TRACK"});
}
bool AsxTrackReaderC::is_scale_control(const AsxLineReaderC& l) {
  return is_any(l, {"*CONTROL_SCALE_TCB", "*CONTROL_SCALE_LINEAR", "*CONTROL_SCALE_TRACK"});
}
bool AsxTrackReaderC::is_float_control(const AsxLineReaderC& l) {
  return is_any(l, {"*CONTROL_FLOAT_TCB", "*CONTROL_FLOAT_LINEAR", "*CONTROL_FLOAT_SAMPLE"});
}

std::unique_ptr<AsxVectorTrackC> AsxTrackReaderC::read_point3() {
  auto track = std::make_unique<AsxVectorTrackC>();
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (!is_any(l, {"*CONTROL_TCB_POS_KEY", "*CONTROL_POS_KEY", "*CONTROL_POS_SAMPLE", "*CONTROL_TCB_POINT3_KEY",
                    "*CONTROL_POINT3_KEY", "*CONTROL_POINT3_SAMPLE"}))
      return false;
    int32_t time = 0;
    float f[8] = {};
    // The full form is the time plus 8 floats, so 9 numbers. "*CONTROL_POS_KEY 160 1 2 3" scans 4,
    // which is less than 9, so the track turns linear and the tension, continuity, bias and ease
    // fields stay 0.
    if (l.scan_int_floats(time, f, 8) < 9) track->set_interp(INTERP_LINEAR);
    AsxVectorKeyC* key = track->add_key();
    key->set_time(time);
    key->set_value({f[0], f[1], f[2]});
    set_tcb(*key, f + 3);
    return true;
  });
  track->sort_keys();
  track->prepare();
  return track;
}

std::unique_ptr<AsxFloatTrackC> AsxTrackReaderC::read_float() {
  auto track = std::make_unique<AsxFloatTrackC>();
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (!is_any(l, {"*CONTROL_TCB_FLOAT_KEY", "*CONTROL_FLOAT_KEY"})) return false;
    int32_t time = 0;
    float f[6] = {};
    // The full form is the time, the value and five fields, so 7 numbers.
    if (l.scan_int_floats(time, f, 6) < 7) track->set_interp(INTERP_LINEAR);
    AsxFloatKeyC* key = track->add_key();
    key->set_time(time);
    key->set_value(f[0]);
    set_tcb(*key, f + 1);
    return true;
  });
  track->sort_keys();
  track->prepare();
  return track;
}

std::unique_ptr<AsxRotTrackC> AsxTrackReaderC::read_rotation() {
  auto track = std::make_unique<AsxRotTrackC>();
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (!is_any(l, {"*CONTROL_TCB_ROT_KEY", "*CONTROL_ROT_KEY", "*CONTROL_ROT_SAMPLE"})) return false;
    int32_t time = 0;
    float f[9] = {};
    // The full form is the time, three axis floats, the angle and five fields, so 10 numbers.
    if (l.scan_int_floats(time, f, 9) < 10) track->set_interp(INTERP_LINEAR);
    AsxRotKeyC* key = track->add_key();
    key->set_time(time);
    key->set_axis({f[0], f[1], f[2]});
    key->set_angle(f[3]);
    set_tcb(*key, f + 4);
    return true;
  });
  track->sort_keys();
  track->prepare(true);
  return track;
}

void AsxTrackReaderC::read_scale(std::unique_ptr<AsxVectorTrackC>& scale, std::unique_ptr<AsxRotTrackC>& axis) {
  // Both outputs are replaced before reading, so any tracks the caller's pointers held are
  // released.
  scale = std::make_unique<AsxVectorTrackC>();
  axis = std::make_unique<AsxRotTrackC>();
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (!is_any(l, {"*CONTROL_TCB_SCALE_KEY", "*CONTROL_SCALE_KEY", "*CONTROL_SCALE_SAMPLE"})) return false;
    int32_t time = 0;
    float f[12] = {};
    // The full form is the time, three scale floats, three axis floats, the angle and five fields,
    // so 13 numbers. Both tracks share the fields at f + 7, and each line adds one key to each
    // track at the same time.
    if (l.scan_int_floats(time, f, 12) < 13) {
      scale->set_interp(INTERP_LINEAR);
      axis->set_interp(INTERP_LINEAR);
    }
    AsxVectorKeyC* s = scale->add_key();
    s->set_time(time);
    s->set_value({f[0], f[1], f[2]});
    set_tcb(*s, f + 7);
    AsxRotKeyC* a = axis->add_key();
    a->set_time(time);
    a->set_axis({f[3], f[4], f[5]});
    a->set_angle(f[6]);
    set_tcb(*a, f + 7);
    return true;
  });
  scale->sort_keys();
  scale->prepare();
  axis->sort_keys();
  axis->prepare(true);
}

std::unique_ptr<AsxVectorTrackC> AsxTrackReaderC::read_color() {
  auto track = std::make_unique<AsxVectorTrackC>();
  // Set before any key is read, because colour lines have no tension, continuity, bias or ease
  // fields.
  track->set_interp(INTERP_LINEAR);
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (!l.is("*CONTROL_COLOR_KEY")) return false;
    int32_t time = 0;
    float f[3] = {};
    // The count is not checked; missing numbers stay 0.
    l.scan_int_floats(time, f, 3);
    AsxVectorKeyC* key = track->add_key();
    key->set_time(time);
    key->set_value({f[0], f[1], f[2]});
    return true;
  });
  track->sort_keys();
  track->prepare();
  return track;
}

// A repeated control of the same kind replaces the earlier track through the set_* call.
void AsxTrackReaderC::read_object_animation(AsxObjectC& object) {
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (is_pos_control(l)) {
      object.set_pos_track(read_point3());
    } else if (is_rot_control(l)) {
      object.set_rot_track(read_rotation());
    } else if (is_scale_control(l)) {
      std::unique_ptr<AsxVectorTrackC> scale;
      std::unique_ptr<AsxRotTrackC> axis;
      read_scale(scale, axis);
      object.set_scale_track(std::move(scale));
      object.set_scale_axis_track(std::move(axis));
    } else {
      return false;
    }
    return true;
  });
}

void AsxTrackReaderC::read_camera_animation(AsxCameraC& camera) {
  // Persists across lines until the next node name; it is false before any node name is seen.
  bool target = false;
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (l.is("*NODE_NAME")) {
      // Searches the whole line, so ".Target" anywhere in it marks the following position tracks
      // as target tracks.
      target = std::strstr(l.get_line(), ".Target") != nullptr;
    } else if (is_pos_control(l)) {
      if (target) {
        camera.set_target_track(read_point3());
      } else {
        camera.set_pos_track(read_point3());
      }
    } else if (is_float_control(l)) {
      // The float control goes to roll whatever the target flag says.
      camera.set_roll_track(read_float());
    } else {
      return false;
    }
    return true;
  });
}

void AsxTrackReaderC::read_light_animation(AsxLightC& light) {
  bool target = false;
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (l.is("*NODE_NAME")) {
      target = std::strstr(l.get_line(), ".Target") != nullptr;
      return true;
    }
    // Position controls that follow a ".Target" node name, and every other keyword, are left
    // unhandled here.
    if (!is_pos_control(l) || target) return false;
    light.set_pos_track(read_point3());
    return true;
  });
}
