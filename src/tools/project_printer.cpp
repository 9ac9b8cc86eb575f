/*
 * Prints a production as indented text: its music, its device drivers, the composition with
 * markers, each layer and each effect's parameter groups, then every imported file. Helpers turn a
 * time segment, a parameter's value and a file reference into short text, and an imported scene
 * also gets its tree printed beneath its file line.
 */
#include "tools/project_printer.h"

#include <string>

#include "param/color_param.h"
#include "param/file_index_map.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/param_walk.h"
#include "param/text_param.h"
#include "param/vector_param.h"
#include "param/anim_track.h"
#include "plugin/imported_file.h"
#include "project/production.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"
#include "device/device_driver.h"
#include "asx/asx_scene.h"
#include "tools/scene_tree.h"

namespace {

// "offset O, active [a, b) [c, d)"; an unpaired last key is shown alone.
std::string describe_span(const ActiveSpanC* span) {
  if (!span) return "no time segment";
  std::string text = "offset " + std::to_string(span->get_offset()) + ", ";
  const int n = span->get_key_count();
  if (n < 2) return text + "never active";
  text += "active";
  // Keys pair as start and end. Times 0, 100, 200, 300 give "active [0, 100) [200, 300)"; with
  // only 0, 100, 200, the 200 is listed as unpaired.
  for (int i = 0; i + 1 < n; i += 2) {
    text += " [" + std::to_string(span->get_key(i)->get_time()) + ", " + std::to_string(span->get_key(i + 1)->get_time()) + ")";
  }
  if (n % 2) text += " (unpaired key at " + std::to_string(span->get_key(n - 1)->get_time()) + ")";
  return text;
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string file_entry_text(const FileHandleC* file, const ImportListC* files) {
  if (!file) return "none";
  // A null file prints as "none". The index is the file's place in the import list, or -1 without
  // a list, and the importable's file name wins over the handle's name.
  const int32_t index = files ? ImportListIndexMapC(files).get_file_index(file) : -1;
  const ImportableC* importable = file->get_importable();
  return "[" + std::to_string(index) + "] " + (importable ? importable->get_file_name() : file->get_name());
}

std::string describe_value(const ParameterC* p, const ImportListC* files) {
  switch (p->get_type()) {
    case PARAM_TYPE_INT: {
      const auto* ip = static_cast<const IntParamC*>(p);
      int32_t v = 0;
      ip->get_value(0, &v);
      std::string text = std::to_string(v);
      // Every label whose value equals v is appended, so an int with two labels for the same value
      // shows both.
      for (int i = 0; i < ip->get_label_count(); ++i)
        if (ip->get_label_value(i) == v) text += std::string(" \"") + ip->get_label_name(i) + "\"";
      return text;
    }
    case PARAM_TYPE_FLOAT: {
      float v = 0;
      static_cast<const FloatParamC*>(p)->get_value(0, &v);
      return number(v);
    }
    case PARAM_TYPE_VECTOR2: {
      Vec2C v;
      static_cast<const Vec2ParamC*>(p)->get_value(0, &v);
      return "(" + number(v.x) + ", " + number(v.y) + ")";
    }
    case PARAM_TYPE_VECTOR3: {
      Vec3C v;
      static_cast<const Vec3ParamC*>(p)->get_value(0, &v);
      return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
    }
    case PARAM_TYPE_COLOR: {
      RgbaColorC c;
      static_cast<const ColorParamC*>(p)->get_value(0, &c);
      return "(" + number(c.r) + ", " + number(c.g) + ", " + number(c.b) + ", " + number(c.a) + ")";
    }
    case PARAM_TYPE_TEXT:
      return std::string("\"") + static_cast<const TextParamC*>(p)->get_value(0, nullptr, 0) + "\"";
    case PARAM_TYPE_FILE: {
      const auto* fp = static_cast<const FileParamC*>(p);
      return file_entry_text(fp->get_file_at(0), files) + ", frame offset " + std::to_string(fp->get_frame_offset(0)) +
             ", speed " + number(fp->get_speed(0));
    }
    default:
      return "?";
  }
}

void print_effect(const EffectC* effect, int index, const ImportListC* files, FILE* out) {
  std::fprintf(out, "    effect %d: %s \"%s\"%s, flags 0x%x, %s\n", index, effect->get_class_name(), effect->get_name(),
               effect->get_class_id().to_text().c_str(), effect->get_effect_flags(),
               describe_span(effect->get_time_segment()).c_str());
  // Groups and their parameters print in the order param_groups_of and params_of yield them, each
  // parameter with its id.
  for (const auto [g, group] : param_groups_of(*effect)) {
    std::fprintf(out, "      group \"%s\" (id %d)\n", group->get_name(), group->get_group_id());
    for (const auto [i, p] : params_of(*group)) {
      const AnimTrackC* track = p->get_track();
      // An animated parameter with keys prints its key count instead of a value; one animated with
      // no track or no keys falls back to its value.
      if (p->is_animated() && track && track->get_key_count() > 0) {
        std::fprintf(out, "        %s (id %d): animated, %d keys\n", p->get_name(), p->get_id(), track->get_key_count());
      } else {
        std::fprintf(out, "        %s (id %d): %s\n", p->get_name(), p->get_id(), describe_value(p, files).c_str());
      }
    }
  }
}

}  // namespace

// A missing device list or file list prints a count of 0, and a missing composition skips that
// whole section.
void print_production(const ProductionC& production, FILE* out) {
  const CompositionC* c = production.get_composition();
  const ImportListC* files = production.get_file_list();
  std::fprintf(out, "music: \"%s\"\n", production.get_music_file().c_str());

  const DeviceListC* devices = production.get_device_list();
  // Without a device list the count prints as 0 and the loop never runs.
  std::fprintf(out, "device drivers: %d\n", devices ? devices->get_count() : 0);
  for (int i = 0; devices && i < devices->get_count(); ++i) {
    const DeviceDriverC* d = devices->get_driver(i);
    std::fprintf(out, "  %s%s\n", d->get_class_name(), d->get_class_id().to_text().c_str());
  }

  if (c) {
    const RgbaColorC* color = c->get_layout_color();
    // Ticks per second are 256 ticks a unit times units a second. At 120 bpm and 4 units per beat
    // that is 2048, so a length of 4096 ticks prints 2.00 s; a zero rate prints 0.00 s.
    const double tps = 256.0 * c->get_beats_per_minute() * c->get_units_per_beat() / 60.0;
    std::fprintf(out, "composition \"%s\": %d x %d, %d bpm, %d units per beat, length %d ticks (%.2f s)\n",
                 c->get_name(), c->get_width(), c->get_height(), c->get_beats_per_minute(), c->get_units_per_beat(),
                 c->get_length(), tps > 0 ? c->get_length() / tps : 0.0);
    std::fprintf(out, "  layout colour (%s, %s, %s, %s)\n", number(color->r).c_str(), number(color->g).c_str(),
                 number(color->b).c_str(), number(color->a).c_str());
    for (int i = 0; i < c->get_marker_count(); ++i)
      std::fprintf(out, "  marker %d \"%s\"\n", c->get_marker(i)->m_i32Time, c->get_marker(i)->m_sName.c_str());
    std::fprintf(out, "  layers: %d (index 0 on top)\n", c->get_layer_count());
    // Layers print in index order, 0 first, which the header line marks as the top.
    for (const auto [l, layer] : layers_of(*c)) {
      std::fprintf(out, "  layer %d \"%s\": flags 0x%x, %s, %d effects\n", l, layer->get_name(),
                   layer->get_layer_flags(), describe_span(layer->get_time_segment()).c_str(),
                   layer->get_effect_count());
      for (const auto [e, effect] : effects_of(*layer)) print_effect(effect, e, files, out);
    }
  }

  std::fprintf(out, "files: %d\n", files ? files->get_handle_count() : 0);
  for (int i = 0; files && i < files->get_handle_count(); ++i) {
    FileHandleC* h = files->get_handle(i);
    // A handle whose parent is 0 or above names that parent's index; a negative parent adds
    // nothing.
    const std::string parent = h->get_parent() >= 0 ? ", in " + std::to_string(h->get_parent()) : "";
    // A handle with an importable is printed as a file, and one without as a folder; a scene's
    // tree follows its line, indented by four spaces.
    if (ImportableC* importable = h->get_importable()) {
      std::fprintf(out, "  %d: %s%s \"%s\"%s: %s\n", i, importable->get_class_name(),
                   importable->get_class_id().to_text().c_str(), importable->get_file_name(), parent.c_str(),
                   importable->get_info());
      if (auto* scene = dynamic_cast<AsxSceneC*>(importable))
        print_scene_tree(scene_tree_json(*scene, c, files), "    ", out);
    } else {
      std::fprintf(out, "  %d: folder \"%s\"%s\n", i, h->get_name(), parent.c_str());
    }
  }
}
