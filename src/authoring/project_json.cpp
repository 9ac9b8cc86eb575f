/*
 * Builds the JSON tree of a loaded production that scripts read and that project_printer.cpp turns
 * into text. production_to_json walks the device drivers, the composition and the file list.
 * composition_json goes down into layers and effect_json into parameter groups and parameters,
 * with span_json and add_value making the leaf objects. File parameters and scene materials name
 * files by their index in the file list, so the same `files` list is passed down every level.
 * Scene entries also carry their scene tree and, when scene_composition_of finds one, their own
 * composition, built by the same helpers.
 */
#include "authoring/project_json.h"

#include "asx/asx_scene.h"
#include "authoring/scene_tree.h"
#include "authoring/song_time.h"
#include "device/device_driver.h"
#include "param/anim_track.h"
#include "param/color_param.h"
#include "param/file_index_map.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/param_walk.h"
#include "param/text_param.h"
#include "param/vector_param.h"
#include "plugin/imported_file.h"
#include "project/production.h"
#include "scene/scene_importable.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"

namespace {

// Both halves of the class key become flag texts, so a key is always a two-element array.
JsonT class_id_json(const ClassKeyC& id) { return JsonT::array({flags_to_json(id.m_ui32IdA), flags_to_json(id.m_ui32IdB)}); }

// {"offset", "active": [[a, b], ...]} plus "unpaired_key" for an odd last key;
// null without a segment.
JsonT span_json(const ActiveSpanC* span) {
  if (!span) return nullptr;
  JsonT active = JsonT::array();
  // Keys are read in pairs as start and end of an active span. For example, five keys at 0, 10,
  // 20, 30 and 40 give [[0, 10], [20, 30]] and "unpaired_key" 40.
  const int n = span->get_key_count();
  for (int i = 0; i + 1 < n; i += 2)
    active.push_back(JsonT::array({span->get_key(i)->get_time(), span->get_key(i + 1)->get_time()}));
  JsonT out = {{"offset", span->get_offset()}, {"active", active}};
  if (n % 2) out["unpaired_key"] = span->get_key(n - 1)->get_time();
  return out;
}

// Each float goes through float_to_json, the same form every other float field of the tree uses.
JsonT floats_json(std::initializer_list<float> values) {
  JsonT out = JsonT::array();
  for (float v : values) out.push_back(float_to_json(v));
  return out;
}

// The static value of a parameter, as the text form shows it.
void add_value(const ParameterC* p, const ImportListC* files, JsonT& out) {
  // Each case casts `p` to the class its type tag names. Any type not listed gets a null value,
  // which the printer shows as "?".
  switch (p->get_type()) {
    case PARAM_TYPE_INT: {
      const auto* ip = static_cast<const IntParamC*>(p);
      int32_t v = 0;
      ip->get_value(0, &v);
      out["value"] = v;
      // There is no break, so when several labels share the value the last one wins. When none
      // matches, no "label" key is written.
      for (int i = 0; i < ip->get_label_count(); ++i)
        if (ip->get_label_value(i) == v) out["label"] = ip->get_label_name(i);
      return;
    }
    case PARAM_TYPE_FLOAT: {
      float v = 0;
      static_cast<const FloatParamC*>(p)->get_value(0, &v);
      out["value"] = float_to_json(v);
      return;
    }
    case PARAM_TYPE_VECTOR2: {
      Vec2C v;
      static_cast<const Vec2ParamC*>(p)->get_value(0, &v);
      out["value"] = floats_json({v.x, v.y});
      return;
    }
    case PARAM_TYPE_VECTOR3: {
      Vec3C v;
      static_cast<const Vec3ParamC*>(p)->get_value(0, &v);
      out["value"] = floats_json({v.x, v.y, v.z});
      return;
    }
    case PARAM_TYPE_COLOR: {
      RgbaColorC c;
      static_cast<const ColorParamC*>(p)->get_value(0, &c);
      out["value"] = floats_json({c.r, c.g, c.b, c.a});
      return;
    }
    case PARAM_TYPE_TEXT:
      out["value"] = static_cast<const TextParamC*>(p)->get_value(0, nullptr, 0);
      return;
    case PARAM_TYPE_FILE: {
      const auto* fp = static_cast<const FileParamC*>(p);
      const FileHandleC* file = fp->get_file_at(0);
      // "file" starts as null, so a parameter without a file still gets the object form, which the
      // printer recognises by its being an object.
      JsonT value = {{"file", nullptr}};
      if (file) {
        // The position in the file list, or -1 when no list was passed. An index map is built for
        // each call.
        value["file"] = files ? ImportListIndexMapC(files).get_file_index(file) : -1;
        const ImportableC* importable = file->get_importable();
        // The importable's file name is preferred; the handle's own name is used only when there
        // is no importable.
        value["name"] = importable ? importable->get_file_name() : file->get_name();
      }
      // Frame offset and speed are written even when no file is set.
      value["frame_offset"] = fp->get_frame_offset(0);
      value["speed"] = float_to_json(fp->get_speed(0));
      out["value"] = value;
      return;
    }
    default:
      out["value"] = nullptr;
  }
}

JsonT effect_json(const EffectC* effect, int index, const ImportListC* files) {
  JsonT groups = JsonT::array();
  for (const auto [g, group] : param_groups_of(*effect)) {
    JsonT params = JsonT::array();
    for (const auto [i, p] : params_of(*group)) {
      JsonT param = {{"name", p->get_name()}, {"id", p->get_id()}};
      const AnimTrackC* track = p->get_track();
      // A parameter counts as animated here only when it is flagged and its track has keys. Then
      // only the key count is written and the static value is left out; the printer picks its line
      // by the presence of "keys".
      if (p->is_animated() && track && track->get_key_count() > 0) {
        param["keys"] = track->get_key_count();
      } else {
        add_value(p, files, param);
      }
      params.push_back(param);
    }
    groups.push_back({{"name", group->get_name()}, {"id", group->get_group_id()}, {"params", params}});
  }
  return {{"index", index},
          {"class", effect->get_class_name()},
          {"class_id", class_id_json(effect->get_class_id())},
          {"name", effect->get_name()},
          {"flags", flags_to_json(effect->get_effect_flags())},
          {"time_segment", span_json(effect->get_time_segment())},
          {"groups", groups}};
}

JsonT composition_json(const CompositionC* c, const ImportListC* files) {
  const RgbaColorC* color = c->get_layout_color();
  // When the ticks per second are zero or negative, the length in seconds is 0.0 rather than a
  // division.
  const double tps = SongClockC(*c).get_ticks_per_second();
  JsonT layers = JsonT::array();
  for (const auto [l, layer] : layers_of(*c)) {
    JsonT effects = JsonT::array();
    // `e` is the effect's position within its layer and becomes its "index".
    for (const auto [e, effect] : effects_of(*layer)) effects.push_back(effect_json(effect, e, files));
    layers.push_back({{"index", l},
                      {"name", layer->get_name()},
                      {"flags", flags_to_json(layer->get_layer_flags())},
                      {"time_segment", span_json(layer->get_time_segment())},
                      {"effects", effects}});
  }
  return {{"name", c->get_name()},
          {"width", c->get_width()},
          {"height", c->get_height()},
          {"beats_per_minute", c->get_beats_per_minute()},
          {"units_per_beat", c->get_units_per_beat()},
          {"length", c->get_length()},
          {"length_seconds", tps > 0 ? c->get_length() / tps : 0.0},
          {"layout_color", floats_json({color->r, color->g, color->b, color->a})},
          {"markers", markers_to_json(*c)},
          {"layers", layers}};
}

}  // namespace

// Times come from the composition's SongClockC. For example, tick 960 at 480 ticks per second
// gives "seconds" 2.0; without a positive rate "seconds" is null.
JsonT markers_to_json(const CompositionC& composition) {
  const SongClockC clock(composition);
  JsonT out = JsonT::array();
  for (const TimeMarkerC& m : clock.get_markers()) {
    const double tps = clock.get_ticks_per_second();
    out.push_back({{"name", m.m_sName},
                   {"tick", m.m_i32Time},
                   {"time", clock.format(m.m_i32Time)},
                   {"seconds", tps > 0 ? JsonT(m.m_i32Time / tps) : JsonT(nullptr)}});
  }
  return out;
}

// Keys are written in this order: music, device drivers, composition, then files. The printer
// follows the same order.
JsonT production_to_json(const ProductionC& production) {
  const CompositionC* c = production.get_composition();
  const ImportListC* files = production.get_file_list();
  JsonT out = {{"music", production.get_music_file()}};

  JsonT drivers = JsonT::array();
  const DeviceListC* devices = production.get_device_list();
  // A missing device list gives an empty driver array.
  for (int i = 0; devices && i < devices->get_count(); ++i) {
    const DeviceDriverC* d = devices->get_driver(i);
    drivers.push_back({{"class", d->get_class_name()}, {"class_id", class_id_json(d->get_class_id())}});
  }
  out["device_drivers"] = drivers;
  // The composition is null when the production has none, and the printer then skips it.
  out["composition"] = c ? composition_json(c, files) : JsonT(nullptr);

  JsonT list = JsonT::array();
  // A missing file list gives an empty "files" array.
  for (int i = 0; files && i < files->get_handle_count(); ++i) {
    FileHandleC* h = files->get_handle(i);
    JsonT entry = {{"index", i}};
    // A handle without an importable is written as a folder, with its name and none of the class
    // fields.
    if (ImportableC* importable = h->get_importable()) {
      entry["class"] = importable->get_class_name();
      entry["class_id"] = class_id_json(importable->get_class_id());
      entry["file"] = importable->get_file_name();
      entry["info"] = importable->get_info();
      // The production's main composition is passed in so the scene's duration can also be given
      // in ticks.
      if (auto* scene = dynamic_cast<AsxSceneC*>(importable)) entry["scene"] = scene_tree_json(*scene, c, files);
      // A scene entry's own composition, with the effects inside it.
      if (const CompositionC* inner = scene_composition_of(h)) entry["composition"] = composition_json(inner, files);
    } else {
      entry["folder"] = h->get_name();
    }
    // A negative parent leaves the key out, and the printer then adds no ", in N".
    if (h->get_parent() >= 0) entry["parent"] = h->get_parent();
    list.push_back(entry);
  }
  out["files"] = list;
  return out;
}
