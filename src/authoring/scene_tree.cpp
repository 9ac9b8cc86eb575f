/*
 * Builds JSON for an imported scene (timing, the node hierarchy, meshes, cameras, lights and
 * materials) and prints that JSON as text. project_json.cpp places the tree under a scene's file
 * entry, and project_printer.cpp calls print_scene_tree on it. Material textures refer to file
 * list entries by index, in the same {"file", "name"} shape that file parameters use. A duration
 * in ticks is added only when a composition supplies the time base.
 */
#include "authoring/scene_tree.h"

#include "asx/asx_camera.h"
#include "asx/asx_light.h"
#include "asx/asx_material.h"
#include "asx/asx_mesh.h"
#include "asx/asx_object.h"
#include "asx/asx_object_kinds.h"
#include "asx/asx_scene.h"
#include "param/file_index_map.h"
#include "plugin/imported_file.h"
#include "timeline/composition.h"
#include "timeline/time_base.h"

namespace {

// Returns null for a kind not listed, and node_json then writes "kind N" with the number.
const char* kind_name(uint8_t kind) {
  switch (kind) {
    case ASX_KIND_PLAIN: return "object";
    case ASX_KIND_BILLBOARD: return "billboard";
    case ASX_KIND_STREAM: return "stream";
    case ASX_KIND_WARP: return "warp";
    case ASX_KIND_PNOISE: return "pnoise";
    case ASX_KIND_CROSSARRAY: return "crossarray";
    case ASX_KIND_TEXTURE: return "texture";
    default: return nullptr;
  }
}

JsonT node_json(const AsxNodeC& node) {
  JsonT out = {{"index", node.get_index()}, {"name", node.get_name()}};
  // Only object and camera nodes get a "kind"; other nodes print as "node".
  if (node.get_type() == ASX_TYPE_OBJECT) {
    const auto& object = static_cast<const AsxObjectC&>(node);
    const char* kind = kind_name(node.get_kind());
    out["kind"] = kind ? JsonT(kind) : JsonT("kind " + std::to_string(node.get_kind()));
    out["mesh"] = object.get_mesh_index();
    out["material"] = object.get_material_index();
  } else if (node.get_type() == ASX_TYPE_CAMERA_NODE) {
    out["kind"] = "camera";
    out["camera"] = static_cast<const AsxCameraNodeC&>(node).get_camera_index();
  }
  JsonT children = JsonT::array();
  for (int i = 0; i < node.get_child_count(); ++i)
    if (const AsxNodeC* child = node.get_child(i)) children.push_back(node_json(*child));
  if (!children.empty()) out["children"] = children;
  return out;
}

JsonT file_json(const FileHandleC* file, const ImportListC* files) {
  // Null for a material without a texture. The index is -1 when no file list is given.
  if (!file) return nullptr;
  const ImportableC* importable = file->get_importable();
  return {{"file", files ? ImportListIndexMapC(files).get_file_index(file) : -1},
          {"name", importable ? importable->get_file_name() : file->get_name()}};
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// "NAME:" over the list's lines, or "NAME: none".
void heading(const JsonT& tree, const char* name, const std::string& indent, FILE* out) {
  // For example, an empty mesh list prints "meshes: none" and no lines below it.
  std::fprintf(out, "%s%s:%s\n", indent.c_str(), name, tree[name].empty() ? " none" : "");
}

void print_node(const JsonT& node, const std::string& indent, FILE* out) {
  std::string line = indent + std::to_string(node["index"].get<int>()) + " \"" +
                     node["name"].get<std::string>() + "\" " + node.value("kind", std::string("node"));
  if (node.contains("mesh"))
    line += ", mesh " + std::to_string(node["mesh"].get<int>()) + ", material " +
            std::to_string(node["material"].get<int>());
  if (node.contains("camera")) line += " " + std::to_string(node["camera"].get<int>());
  std::fprintf(out, "%s\n", line.c_str());
  if (node.contains("children"))
    for (const JsonT& child : node["children"]) print_node(child, indent + "  ", out);
}

}  // namespace

JsonT scene_tree_json(AsxSceneC& scene, const CompositionC* composition, const ImportListC* files) {
  int32_t speed = 0, ticks_per_frame = 0, first = 0, last = 0;
  scene.get_timing(&speed, &ticks_per_frame, &first, &last);
  // The subtraction is done in 64 bits so that extreme int32 frame numbers cannot overflow. For
  // example, frames 0 to 100 at speed 30 give 100 frames and 3.33333 s; a speed of zero gives null
  // seconds.
  JsonT duration = {{"frames", static_cast<int64_t>(last) - first},
                    {"seconds", speed != 0 ? JsonT((static_cast<double>(last) - first) / speed) : JsonT(nullptr)}};
  if (composition) {
    // The composition's beats per minute and units per beat set the tick rate that get_duration
    // converts with.
    TimeBaseC time_base(composition->get_beats_per_minute(), composition->get_units_per_beat(), 0);
    duration["ticks"] = scene.get_duration(&time_base);
  }
  JsonT out = {{"timing",
                {{"first_frame", first}, {"last_frame", last}, {"frame_speed", speed}, {"ticks_per_frame", ticks_per_frame}}},
               {"duration", duration}};

  JsonT nodes = JsonT::array();
  for (const AsxNodeC* root : scene.get_roots()) nodes.push_back(node_json(*root));
  out["nodes"] = nodes;

  JsonT meshes = JsonT::array();
  for (int i = 0; i < scene.get_mesh_count(); ++i) {
    const AsxMeshC* mesh = scene.get_mesh(i);
    meshes.push_back({{"index", i},
                      {"vertices", mesh->get_vertex_count()},
                      {"faces", mesh->get_face_count()},
                      {"texture_vertices", mesh->get_tex_vertex_count()},
                      {"color_vertices", mesh->get_color_vertex_count()}});
  }
  out["meshes"] = meshes;

  JsonT cameras = JsonT::array();
  // Null cameras, lights and materials are skipped, but "index" keeps the position in the scene,
  // so the numbering can have gaps.
  for (int i = 0; i < scene.get_camera_count(); ++i)
    if (const AsxCameraC* camera = scene.get_camera(i))
      cameras.push_back({{"index", i}, {"name", camera->get_name()}, {"fov", float_to_json(camera->get_fov())}});
  out["cameras"] = cameras;

  JsonT lights = JsonT::array();
  for (int i = 0; i < scene.get_light_count(); ++i)
    if (const AsxLightC* light = scene.get_light(i)) lights.push_back({{"index", i}, {"name", light->get_name()}});
  out["lights"] = lights;

  JsonT materials = JsonT::array();
  for (int i = 0; i < scene.get_material_count(); ++i) {
    const AsxMaterialC* material = scene.get_material(i);
    if (!material) continue;
    const RgbaColorC& d = material->get_diffuse();
    materials.push_back({{"index", i},
                         {"diffuse", {float_to_json(d.r), float_to_json(d.g), float_to_json(d.b)}},
                         {"opacity", float_to_json(material->get_opacity())},
                         {"texture", file_json(material->get_texture_file(), files)}});
  }
  out["materials"] = materials;
  return out;
}

void print_scene_tree(const JsonT& tree, const std::string& indent, FILE* out) {
  const JsonT& timing = tree["timing"];
  const JsonT& duration = tree["duration"];
  std::string line = indent + "frames " + std::to_string(timing["first_frame"].get<int>()) + " to " +
                     std::to_string(timing["last_frame"].get<int>()) + " at " +
                     std::to_string(timing["frame_speed"].get<int>()) + " per second, " +
                     std::to_string(timing["ticks_per_frame"].get<int>()) + " ticks per frame; duration " +
                     std::to_string(duration["frames"].get<int64_t>()) + " frames";
  if (!duration["seconds"].is_null()) line += " (" + number(duration["seconds"].get<double>()) + " s)";
  // Ticks are present only when scene_tree_json received a composition.
  if (duration.contains("ticks")) line += ", " + std::to_string(duration["ticks"].get<int>()) + " ticks";
  std::fprintf(out, "%s\n", line.c_str());

  heading(tree, "nodes", indent, out);
  for (const JsonT& node : tree["nodes"]) print_node(node, indent + "  ", out);
  heading(tree, "meshes", indent, out);
  for (const JsonT& mesh : tree["meshes"])
    std::fprintf(out, "%s  %d: %d vertices, %d faces, %d texture vertices, %d colour vertices\n", indent.c_str(),
                 mesh["index"].get<int>(), mesh["vertices"].get<int>(), mesh["faces"].get<int>(),
                 mesh["texture_vertices"].get<int>(), mesh["color_vertices"].get<int>());
  heading(tree, "cameras", indent, out);
  for (const JsonT& camera : tree["cameras"])
    std::fprintf(out, "%s  %d \"%s\": field of view %s rad\n", indent.c_str(), camera["index"].get<int>(),
                 camera["name"].get<std::string>().c_str(), camera["fov"].dump().c_str());
  heading(tree, "lights", indent, out);
  for (const JsonT& light : tree["lights"])
    std::fprintf(out, "%s  %d \"%s\"\n", indent.c_str(), light["index"].get<int>(), light["name"].get<std::string>().c_str());
  heading(tree, "materials", indent, out);
  for (const JsonT& material : tree["materials"]) {
    const JsonT& d = material["diffuse"];
    std::string texture = "none";
    // A texture prints as "[index] name", matching file parameters in the effect tree.
    if (!material["texture"].is_null())
      texture = "[" + std::to_string(material["texture"]["file"].get<int>()) + "] " +
                material["texture"]["name"].get<std::string>();
    std::fprintf(out, "%s  %d: diffuse (%s, %s, %s), opacity %s, texture %s\n", indent.c_str(),
                 material["index"].get<int>(), d[0].dump().c_str(), d[1].dump().c_str(), d[2].dump().c_str(),
                 material["opacity"].dump().c_str(), texture.c_str());
  }
}
