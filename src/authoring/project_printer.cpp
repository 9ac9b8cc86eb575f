/*
 * Turns the tree from production_to_json into indented text, so the text and JSON forms come from
 * the same walk. print_production prints music, drivers, the composition and then the file list.
 * It calls print_composition with an empty pad for the main composition and with four spaces for a
 * scene entry's own composition, and print_scene_tree for scene contents. The helpers turn the
 * tree's JSON forms back into the text form's conventions: floats through "%g", flags without zero
 * padding, and spans as half-open ranges. Keys are read exactly as project_json.cpp writes them,
 * so a key renamed there must be renamed here as well.
 */
#include "authoring/project_printer.h"

#include <cstdlib>
#include <string>

#include "authoring/project_json.h"
#include "authoring/scene_tree.h"

namespace {

// A float of the tree as the text form writes numbers ("%g"); the tree holds
// each float so that it reads back exactly, non-finite ones as text.
std::string number(const JsonT& v) {
  // A string here is a non-finite float that the tree stores as text, and it is printed as it is.
  if (v.is_string()) return v.get<std::string>();
  char text[32];
  // The value is narrowed to float, the width the parameters hold, before "%g"; for example,
  // 0.100000001490116 prints as "0.1".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(v.get<double>())));
  return text;
}

std::string numbers(const JsonT& list) {
  std::string text;
  // Values are comma separated, so [1, 0.5] prints as "(1, 0.5)".
  for (const JsonT& v : list) text += (text.empty() ? "" : ", ") + number(v);
  return "(" + text + ")";
}

// The tree's "0x%08x" flags as the text form writes them: "0x%x".
std::string flags_text(const JsonT& flags) {
  char text[16];
  // strtoul with base 16 accepts the "0x" prefix, so "0x0000001a" becomes "0x1a".
  std::snprintf(text, sizeof text, "0x%lx", std::strtoul(flags.get<std::string>().c_str(), nullptr, 16));
  return text;
}

std::string class_id(const JsonT& id) {
  // The leading space lets callers append this right after a class name.
  return " (" + id[0].get<std::string>() + ", " + id[1].get<std::string>() + ")";
}

// "offset O, active [a, b) [c, d)"; an unpaired last key is shown alone.
std::string describe_span(const JsonT& span) {
  if (span.is_null()) return "no time segment";
  // For example, offset 5 with active [[0, 100]] prints as "offset 5, active [0, 100)".
  std::string text = "offset " + std::to_string(span["offset"].get<int32_t>()) + ", ";
  const JsonT& active = span["active"];
  if (active.empty()) return text + "never active";
  text += "active";
  for (const JsonT& a : active) text += " [" + std::to_string(a[0].get<int32_t>()) + ", " + std::to_string(a[1].get<int32_t>()) + ")";
  if (span.contains("unpaired_key"))
    text += " (unpaired key at " + std::to_string(span["unpaired_key"].get<int32_t>()) + ")";
  return text;
}

std::string describe_value(const JsonT& param) {
  // The JSON kind of the value selects the form: null, an object for a file, an array for a vector
  // or colour, a string for text, an integer with its label, and anything else as a float.
  const JsonT& v = param["value"];
  if (v.is_null()) return "?";
  if (v.is_object()) {
    const JsonT& file = v["file"];
    const std::string entry =
        file.is_null() ? "none" : "[" + std::to_string(file.get<int32_t>()) + "] " + v["name"].get<std::string>();
    return entry + ", frame offset " + std::to_string(v["frame_offset"].get<int32_t>()) + ", speed " + number(v["speed"]);
  }
  if (v.is_array()) return numbers(v);
  if (v.is_string()) return "\"" + v.get<std::string>() + "\"";
  // Integers are tested before falling through to number(), which would pass them through float.
  if (v.is_number_integer()) {
    std::string text = std::to_string(v.get<int32_t>());
    if (param.contains("label")) text += " \"" + param["label"].get<std::string>() + "\"";
    return text;
  }
  return number(v);
}

// Every line starts with `pad`: a scene's composition is printed inside its
// file entry.
void print_effect(const JsonT& effect, const std::string& pad, FILE* out) {
  // Effect lines are indented four spaces past `pad`, groups six and parameters eight, which
  // places them under their layer line.
  std::fprintf(out, "%s    effect %d: %s \"%s\"%s, flags %s, %s\n", pad.c_str(), effect["index"].get<int>(),
               effect["class"].get<std::string>().c_str(), effect["name"].get<std::string>().c_str(),
               class_id(effect["class_id"]).c_str(), flags_text(effect["flags"]).c_str(),
               describe_span(effect["time_segment"]).c_str());
  for (const JsonT& group : effect["groups"]) {
    std::fprintf(out, "%s      group \"%s\" (id %d)\n", pad.c_str(), group["name"].get<std::string>().c_str(), group["id"].get<int>());
    for (const JsonT& p : group["params"]) {
      const std::string name = p["name"].get<std::string>();
      if (p.contains("keys")) {
        std::fprintf(out, "%s        %s (id %d): animated, %d keys\n", pad.c_str(), name.c_str(), p["id"].get<int>(), p["keys"].get<int>());
      } else {
        std::fprintf(out, "%s        %s (id %d): %s\n", pad.c_str(), name.c_str(), p["id"].get<int>(), describe_value(p).c_str());
      }
    }
  }
}

// `pad` is empty for the production's composition and four spaces for one printed inside a scene's
// file entry.
void print_composition(const JsonT& c, const std::string& pad, FILE* out) {
  std::fprintf(out, "%scomposition \"%s\": %d x %d, %d bpm, %d units per beat, length %d ticks (%.2f s)\n",
               pad.c_str(), c["name"].get<std::string>().c_str(), c["width"].get<int>(), c["height"].get<int>(),
               c["beats_per_minute"].get<int>(), c["units_per_beat"].get<int>(), c["length"].get<int>(),
               c["length_seconds"].get<double>());
  std::fprintf(out, "%s  layout colour %s\n", pad.c_str(), numbers(c["layout_color"]).c_str());
  for (const JsonT& m : c["markers"])
    std::fprintf(out, "%s  marker %d \"%s\"\n", pad.c_str(), m["tick"].get<int>(), m["name"].get<std::string>().c_str());
  std::fprintf(out, "%s  layers: %zu (index 0 on top)\n", pad.c_str(), c["layers"].size());
  for (const JsonT& layer : c["layers"]) {
    std::fprintf(out, "%s  layer %d \"%s\": flags %s, %s, %zu effects\n", pad.c_str(), layer["index"].get<int>(),
                 layer["name"].get<std::string>().c_str(), flags_text(layer["flags"]).c_str(),
                 describe_span(layer["time_segment"]).c_str(), layer["effects"].size());
    for (const JsonT& effect : layer["effects"]) print_effect(effect, pad, out);
  }
}

}  // namespace

void print_production(const ProductionC& production, FILE* out) {
  // The whole tree is built before anything is printed.
  const JsonT tree = production_to_json(production);
  std::fprintf(out, "music: \"%s\"\n", tree["music"].get<std::string>().c_str());
  std::fprintf(out, "device drivers: %zu\n", tree["device_drivers"].size());
  for (const JsonT& d : tree["device_drivers"])
    std::fprintf(out, "  %s%s\n", d["class"].get<std::string>().c_str(), class_id(d["class_id"]).c_str());
  if (!tree["composition"].is_null()) print_composition(tree["composition"], "", out);

  std::fprintf(out, "files: %zu\n", tree["files"].size());
  for (const JsonT& entry : tree["files"]) {
    const std::string parent = entry.contains("parent") ? ", in " + std::to_string(entry["parent"].get<int>()) : "";
    // Folder entries have no class, file or info, so they get a short line and the loop moves on.
    if (entry.contains("folder")) {
      std::fprintf(out, "  %d: folder \"%s\"%s\n", entry["index"].get<int>(), entry["folder"].get<std::string>().c_str(),
                   parent.c_str());
      continue;
    }
    std::fprintf(out, "  %d: %s%s \"%s\"%s: %s\n", entry["index"].get<int>(), entry["class"].get<std::string>().c_str(),
                 class_id(entry["class_id"]).c_str(), entry["file"].get<std::string>().c_str(), parent.c_str(),
                 entry["info"].get<std::string>().c_str());
    // The scene tree and the scene's composition are both indented four spaces, under their file
    // entry.
    if (entry.contains("scene")) print_scene_tree(entry["scene"], "    ", out);
    if (entry.contains("composition")) print_composition(entry["composition"], "    ", out);
  }
}
