/*
 * Turns a production into a JSON description and a folder of files, writing mostly what differs
 * from a freshly made object of the same class. describe_production puts both folders in canonical
 * form, then a DescriberC walks the music path, devices, composition, file list and layers. Every
 * file entry gets its key before any entry is described, so scene layers and parameters can refer
 * to files, even later ones, by key. Imported files are copied into the files folder and named by
 * a path relative to the description folder. Any DescribeErrorC ends the walk and its text is
 * returned; files written before that stay on disk.
 */
#include "authoring/description_writer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "authoring/param_writer.h"
#include "device/device_driver.h"
#include "image/image_importable.h"
#include "io/whole_file.h"
#include "param/file_index_map.h"
#include "param/param_group.h"
#include "param/param_walk.h"
#include "param/parameter.h"
#include "plugin/class_registry.h"
#include "plugin/file_content.h"
#include "plugin/imported_file.h"
#include "project/production.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/effect.h"
#include "timeline/time_key.h"
#include "timeline/timeline_layer.h"

namespace fs = std::filesystem;

namespace {

// Deleter for objects made by the registry: they are released rather than deleted, and a null
// result from create_object is allowed.
struct ReleaseC {
  void operator()(PluginObjectC* object) const {
    if (object) object->release();
  }
};

// A fault that stops the description; caught at the edge.
struct DescribeErrorC {
  // Returned as is by describe_production, so it must already name the place, such as "file entry
  // 3 (...)".
  std::string m_sText;
};

// Compares bit patterns, not values: 0.0 and -0.0 differ here, and a NaN equals the same NaN, so a
// value is written whenever its bits differ from the default.
bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Keys only, when the offset is 0 and no key carries flags; otherwise the
// object form. Null for a segment without offset and keys.
JsonT span_description(const ActiveSpanC* span) {
  JsonT keys = JsonT::array();
  bool plain = true;
  for (int i = 0; i < span->get_key_count(); ++i) {
    const TimeKeyC* key = span->get_key(i);
    // Flags 0x03 become 0x02 and force the object form; flags 0x01 become 0, and the key stays a
    // bare time.
    const int32_t flags = key->get_key_flags() & 0xfe;  // bit 0 is never saved
    if (flags != 0) {
      plain = false;
      keys.push_back({{"time", key->get_time()}, {"flags", flags_to_json(static_cast<uint32_t>(flags))}});
    } else {
      keys.push_back(key->get_time());
    }
  }
  // Offset 0 with keys 0 and 100 gives [0,100]; offset 5 and no keys gives {"offset":5}; neither
  // gives null, which callers leave out.
  if (span->get_offset() == 0 && plain) return keys.empty() ? JsonT() : keys;
  JsonT out = JsonT::object();
  if (span->get_offset() != 0) out["offset"] = span->get_offset();
  if (!keys.empty()) out["keys"] = keys;
  return out;
}

// A file name that can live in a folder of this system: the last part of a
// stored path (either slash), without characters a shell would trip on.
std::string plain_file_name(const std::string& stored) {
  // "C:\\clips\\a:b.png" becomes "a_b.png"; a stored path ending in a slash leaves an empty name,
  // which becomes "file".
  const size_t slash = stored.find_last_of("/\\");
  std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
  for (char& c : name)
    if (c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') c = '_';
  if (name.empty() || name == "." || name == "..") name = "file";
  return name;
}

// Used once per description; m_vKeys and m_vWrittenNames fill as it goes, so a second describe()
// would see the first call's keys and names.
class DescriberC {
 public:
  DescriberC(ProductionC& production, const fs::path& files_folder, const fs::path& description_folder)
      : m_rProduction(production),
        m_rRegistry(*production.get_registry()),
        m_rFilesFolder(files_folder),
        m_rDescriptionFolder(description_folder) {}

  JsonT describe() {
    JsonT out = JsonT::object();
    if (!m_rProduction.get_music_file().empty()) out["music"] = m_rProduction.get_music_file();
    describe_devices(out);
    if (const CompositionC* c = m_rProduction.get_composition()) {
      JsonT composition = describe_composition(*c);
      if (!composition.empty()) out["composition"] = composition;
    }
    // Files before layers: describe_layer reaches file_reference, which reads m_vKeys filled here.
    describe_files(out);
    if (const CompositionC* c = m_rProduction.get_composition()) {
      JsonT layers = JsonT::array();
      for (const auto [l, layer] : layers_of(*c)) layers.push_back(describe_layer(*layer));
      if (!layers.empty()) out["layers"] = layers;
    }
    return out;
  }

 private:
  // Left out when the project has exactly the OpenGL device, the builder's default.
  void describe_devices(JsonT& out) const {
    const DeviceListC* devices = m_rProduction.get_device_list();
    // The device list is taken to exist; only a single OpenGL driver counts as the default.
    if (devices->get_count() == 1 && devices->get_driver(0)->get_class_id() == OPENGL_DEVICE_CLASS_ID) return;
    JsonT list = JsonT::array();
    for (int i = 0; i < devices->get_count(); ++i)
      list.push_back(class_reference(m_rRegistry, ClassRoleE::DEVICE_DRIVER, devices->get_driver(i)->get_class_id()));
    out["devices"] = list;
  }

  static JsonT describe_composition(const CompositionC& c) {
    // A default-made composition supplies the defaults; each setting equal to it is left out.
    const CompositionC fresh;
    JsonT out = JsonT::object();
    if (std::strcmp(c.get_name(), fresh.get_name()) != 0) out["name"] = c.get_name();
    const struct {
      const char* m_sKey;
      int32_t m_i32Value;
      int32_t m_i32Default;
    } numbers[] = {
        {"width", c.get_width(), fresh.get_width()},
        {"height", c.get_height(), fresh.get_height()},
        {"length", c.get_length(), fresh.get_length()},
        {"beats_per_minute", c.get_beats_per_minute(), fresh.get_beats_per_minute()},
        {"units_per_beat", c.get_units_per_beat(), fresh.get_units_per_beat()},
        {"time_param_a", c.get_time_param_a(), fresh.get_time_param_a()},
        {"time_param_b", c.get_time_param_b(), fresh.get_time_param_b()},
        {"extra", c.get_extra(), fresh.get_extra()},
    };
    for (const auto& n : numbers)
      if (n.m_i32Value != n.m_i32Default) out[n.m_sKey] = n.m_i32Value;
    const RgbaColorC& color = *c.get_layout_color();
    const RgbaColorC& fresh_color = *fresh.get_layout_color();
    if (!same_float(color.r, fresh_color.r) || !same_float(color.g, fresh_color.g) ||
        !same_float(color.b, fresh_color.b) || !same_float(color.a, fresh_color.a))
      out["background"] = {float_to_json(color.r), float_to_json(color.g), float_to_json(color.b),
                           float_to_json(color.a)};
    JsonT markers = JsonT::array();
    for (int i = 0; i < c.get_marker_count(); ++i)
      markers.push_back({{"time", c.get_marker(i)->m_i32Time}, {"name", c.get_marker(i)->m_sName}});
    // Markers are written in stored order whenever there is at least one; none are compared to
    // defaults.
    if (!markers.empty()) out["markers"] = markers;
    return out;
  }

  // ---- files ----

  void describe_files(JsonT& out) {
    const ImportListC* list = m_rProduction.get_file_list();
    // A missing file list is treated as empty, so no "files" entry is written.
    const int n = list ? list->get_handle_count() : 0;
    // Keys first: a file's stored name or a folder's name, with an "id"
    // where a key is taken already.
    std::vector<bool> needs_id;
    for (int i = 0; i < n; ++i) {
      const FileHandleC* h = list->get_handle(i);
      std::string key = h->get_importable() ? h->get_importable()->get_file_name() : h->get_name();
      const bool taken = key_index(key) >= 0;
      // Two entries stored as "a.png" give the keys "a.png" and "a.png #2"; if "a.png #2" is also
      // taken the second becomes "a.png #3". Only entries whose own name was taken are marked to
      // carry an "id".
      for (int k = 2; key_index(key) >= 0; ++k) key = entry_key_base(h) + " #" + std::to_string(k);
      m_vKeys.push_back(key);
      needs_id.push_back(taken);
    }
    JsonT entries = JsonT::array();
    for (int i = 0; i < n; ++i) {
      const FileHandleC* h = list->get_handle(i);
      // A handle without an importable is written as a folder by its name alone.
      JsonT entry = h->get_importable() ? describe_entry(i, *h) : JsonT{{"folder", h->get_name()}};
      if (needs_id[static_cast<size_t>(i)]) entry["id"] = m_vKeys[static_cast<size_t>(i)];
      const int32_t parent = h->get_parent();
      const FileHandleC* folder = parent >= 0 && parent < n ? list->get_handle(parent) : nullptr;
      // A parent that is an in-range folder is written by its key; any other parent except -1
      // keeps its raw number, and -1 means no parent and is left out.
      if (folder && folder->is_folder() && !folder->get_importable()) {
        entry["parent"] = m_vKeys[static_cast<size_t>(parent)];
      } else if (parent != -1) {
        entry["parent"] = parent;
      }
      // Folders are expected to carry FILE_HANDLE_FOLDER and files no flags; only a difference
      // from that is written.
      const uint32_t default_flags = h->get_importable() ? 0 : FILE_HANDLE_FOLDER;
      if (h->get_flags() != default_flags) entry["flags"] = flags_to_json(h->get_flags());
      entries.push_back(entry);
    }
    if (!entries.empty()) out["files"] = entries;
  }

  static std::string entry_key_base(const FileHandleC* h) {
    return h->get_importable() ? h->get_importable()->get_file_name() : h->get_name();
  }

  // Linear search, so building all keys takes time quadratic in the number of files.
  int key_index(const std::string& key) const {
    for (size_t i = 0; i < m_vKeys.size(); ++i)
      if (m_vKeys[i] == key) return static_cast<int>(i);
    return -1;
  }

  // Scenes and their pictures live in the project alone: they are written
  // as what they hold; anything else as the file it was imported from.
  JsonT describe_entry(int index, const FileHandleC& handle) {
    ImportableC* importable = handle.get_importable();
    // The scene's composition settings and its layers go inline under "scene"; no file is written
    // for it.
    if (const auto* scene = dynamic_cast<const SceneImportableC*>(importable)) {
      const CompositionC& c = *scene->get_composition();
      JsonT out = describe_composition(c);
      JsonT layers = JsonT::array();
      for (const auto [l, layer] : layers_of(c)) layers.push_back(describe_layer(*layer));
      if (!layers.empty()) out["layers"] = layers;
      return {{"scene", out}};
    }
    if (const auto* picture = dynamic_cast<const SceneImageImportableC*>(importable)) {
      // The picture names its scene by key, or null when it has none; its own name only when not
      // empty.
      JsonT out = {{"scene_image", file_reference(picture->get_scene_file())}};
      if (*picture->get_file_name()) out["name"] = picture->get_file_name();
      return out;
    }
    return describe_file(index, handle);
  }

  JsonT describe_file(int index, const FileHandleC& handle) {
    ImportableC* importable = handle.get_importable();
    const std::string stored_name = importable->get_file_name();
    std::vector<uint8_t> bytes;
    std::string file_name = stored_name;
    // The index map is built from the file list before the stored form is written.
    if (auto* scene = dynamic_cast<AsxSceneC*>(importable)) {
      // A scene keeps no source text: it is written in its stored form,
      // which the scene importer reads back byte for byte.
      const ImportListIndexMapC indices(m_rProduction.get_file_list());
      if (asx_write_stored_form(*scene, &indices, bytes) != 0)
        throw DescribeErrorC{"file entry " + std::to_string(index) + " (scene \"" + stored_name +
                             "\") cannot be written in its stored form"};
      // A stored "C:\\x\\intro.asx" becomes "intro" with ASX_STORED_EXTENSION as its extension.
      file_name = fs::path(plain_file_name(stored_name)).replace_extension(ASX_STORED_EXTENSION).string();
    } else {
      // Any other importable must give its bytes through FileContentC; one that cannot stops the
      // whole description.
      const auto* content = dynamic_cast<const FileContentC*>(importable);
      if (!content || !content->get_file_content(bytes))
        throw DescribeErrorC{"file entry " + std::to_string(index) + " (" + importable->get_class_name() + " \"" +
                             stored_name + "\") holds no file content that could be written out"};
    }
    const fs::path written = write_content(index, file_name, bytes);

    JsonT out = JsonT::object();
    // With files in base/files, base/files/a.png becomes "files/a.png"; when no relative form
    // exists the full generic path is used.
    std::string path = written.lexically_relative(m_rDescriptionFolder).generic_string();
    if (path.empty()) path = written.generic_string();
    out["file"] = path;
    // The stored name is kept only when the path alone would not give it back.
    if (stored_name != path) out["name"] = stored_name;
    const ClassKeyC id = importable->get_class_id();
    const std::string extension = written.extension().string();
    // For "a.png" the extension is looked up as "png"; the importer is written only when that
    // lookup gives a different class.
    if (!(importer_for_extension(m_rRegistry, extension.empty() ? "" : extension.substr(1)) == id))
      out["importer"] = class_reference(m_rRegistry, ClassRoleE::IMPORTER, id);
    if (const auto* image = dynamic_cast<const ImageImportableC*>(importable)) {
      // A new object of the same class gives the default import settings; it is released when this
      // block ends.
      std::unique_ptr<PluginObjectC, ReleaseC> fresh(m_rRegistry.create_object(id));
      const auto* fresh_image = dynamic_cast<const ImageImportableC*>(fresh.get());
      const ImageSettingsC* own = image->get_import_settings();
      if (own && fresh_image && fresh_image->get_import_settings()) {
        JsonT settings = describe_settings(*own, *fresh_image->get_import_settings());
        if (!settings.empty()) out["settings"] = settings;
      }
    }
    return out;
  }

  static JsonT describe_settings(const ImageSettingsC& s, const ImageSettingsC& fresh) {
    JsonT out = JsonT::object();
    if (s.m_i32MipmapMode != fresh.m_i32MipmapMode)
      out["mipmap"] = named_value_to_json(MIPMAP_NAMES, s.m_i32MipmapMode);
    if (s.m_i32TransparencyMode != fresh.m_i32TransparencyMode)
      out["transparency"] = named_value_to_json(TRANSPARENCY_NAMES, s.m_i32TransparencyMode);
    if (s.m_ui8StencilRed != fresh.m_ui8StencilRed || s.m_ui8StencilGreen != fresh.m_ui8StencilGreen ||
        s.m_ui8StencilBlue != fresh.m_ui8StencilBlue)
      out["stencil"] = {s.m_ui8StencilRed, s.m_ui8StencilGreen, s.m_ui8StencilBlue};
    // Gamma is compared by bytes, the same rule as same_float.
    if (std::memcmp(&s.m_dGamma, &fresh.m_dGamma, sizeof s.m_dGamma) != 0) out["gamma"] = s.m_dGamma;
    if (s.m_i32Orientation != fresh.m_i32Orientation)
      out["orientation"] = named_value_to_json(ORIENTATION_NAMES, s.m_i32Orientation);
    return out;
  }

  // The content under the stored file's own name, or with the entry index
  // in front when that name is taken by an earlier entry.
  fs::path write_content(int index, const std::string& stored_name, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    fs::create_directories(m_rFilesFolder, ec);
    std::string name = plain_file_name(stored_name);
    for (const std::string& used : m_vWrittenNames) {
      if (used == name) {
        // A second "a.png" written for entry 4 becomes "4_a.png"; the prefixed name is not checked
        // again against earlier names.
        name = std::to_string(index) + "_" + name;
        break;
      }
    }
    m_vWrittenNames.push_back(name);
    const fs::path path = m_rFilesFolder / name;
    // A failed write stops the description with the full path in the message.
    if (write_whole_file(path.string().c_str(), bytes.data(), bytes.size()) != WriteFileE::OK) throw DescribeErrorC{"cannot write \"" + path.string() + "\""};
    return path;
  }

  // The handle's position in the file list is also its position in m_vKeys; a null handle gives
  // JSON null, and a handle outside the list stops the description.
  JsonT file_reference(const FileHandleC* file) const {
    if (!file) return nullptr;
    const ImportListC* list = m_rProduction.get_file_list();
    for (int i = 0; list && i < list->get_handle_count(); ++i)
      if (list->get_handle(i) == file) return m_vKeys[static_cast<size_t>(i)];
    throw DescribeErrorC{"a parameter refers to a file that is not in the file list"};
  }

  // ---- layers and effects ----

  JsonT describe_layer(const TimelineLayerC& layer) {
    // A default-made layer supplies the name and flags to compare against.
    const TimelineLayerC fresh;
    JsonT out = JsonT::object();
    if (std::strcmp(layer.get_name(), fresh.get_name()) != 0) out["name"] = layer.get_name();
    if (layer.get_layer_flags() != fresh.get_layer_flags()) out["flags"] = flags_to_json(layer.get_layer_flags());
    const JsonT time = span_description(layer.get_time_segment());
    if (!time.is_null()) out["time"] = time;
    JsonT effects = JsonT::array();
    for (const auto [e, effect] : effects_of(layer)) effects.push_back(describe_effect(*effect));
    if (!effects.empty()) out["effects"] = effects;
    return out;
  }

  JsonT describe_effect(EffectC& effect) {
    const ClassKeyC id = effect.get_class_id();
    // When the registry cannot make this class, fresh is null: the name is compared with "", and
    // flags and every group's flags are always written.
    std::unique_ptr<PluginObjectC, ReleaseC> made(m_rRegistry.create_object(id));
    auto* fresh = dynamic_cast<EffectC*>(made.get());
    JsonT out = JsonT::object();
    out["class"] = class_reference(m_rRegistry, ClassRoleE::EFFECT, id);
    if (std::strcmp(effect.get_name(), fresh ? fresh->get_name() : "") != 0) out["name"] = effect.get_name();
    if (!fresh || effect.get_effect_flags() != fresh->get_effect_flags())
      out["flags"] = flags_to_json(effect.get_effect_flags());
    const JsonT time = span_description(effect.get_time_segment());
    if (!time.is_null()) out["time"] = time;

    JsonT params = JsonT::object();
    JsonT group_flags = JsonT::object();
    for (const auto [g, group] : param_groups_of(effect)) {
      ParamGroupC* fresh_group = fresh ? fresh->get_param_group(g) : nullptr;
      // A default group is used only when the group at the same position has the same name;
      // otherwise each parameter is compared against no default.
      if (fresh_group && std::strcmp(fresh_group->get_name(), group->get_name()) != 0) fresh_group = nullptr;
      JsonT group_out = JsonT::object();
      for (const auto [i, param] : params_of(*group)) {
        JsonT value;
        // Lets the parameter writer turn file handles into entry keys, with the same fault for
        // files outside the list.
        const auto reference = [this](const FileHandleC* f) { return file_reference(f); };
        const std::string key = param_key(*group, i);
        // A false answer means the parameter has nothing to write, and it is skipped along with
        // its check.
        if (!write_parameter(param, fresh_param(fresh_group, key, param), reference, value)) continue;
        // Only parameters that are written must be reachable by their key.
        check_addressable(effect, *group, key, *param);
        group_out[key] = value;
      }
      // A group is checked whenever it adds values or flags to the output, since either is looked
      // up by its name.
      if (!group_out.empty() || (!fresh_group || group->get_flags() != fresh_group->get_flags()))
        check_group_addressable(effect, *group);
      if (!group_out.empty()) params[group->get_name()] = group_out;
      if (!fresh_group || group->get_flags() != fresh_group->get_flags())
        group_flags[group->get_name()] = flags_to_json(group->get_flags());
    }
    if (!params.empty()) out["params"] = params;
    if (!group_flags.empty()) out["group_flags"] = group_flags;
    return out;
  }

  // The same parameter of a new effect: by key and type.
  static ParameterC* fresh_param(ParamGroupC* fresh_group, const std::string& key, const ParameterC* param) {
    if (!fresh_group) return nullptr;
    for (const auto [i, p] : params_of(*fresh_group))
      if (p->get_type() == param->get_type() && param_key(*fresh_group, i) == key) return p;
    return nullptr;
  }

  // The builder finds groups and parameters by name, the first that matches.
  static void check_group_addressable(const EffectC& effect, const ParamGroupC& group) {
    for (const auto [g, first] : param_groups_of(effect)) {
      if (std::strcmp(first->get_name(), group.get_name()) == 0) {
        if (first != &group)
          throw DescribeErrorC{std::string("effect \"") + effect.get_name() + "\" has two groups named \"" +
                               group.get_name() + "\""};
        return;
      }
    }
  }

  // Same rule inside a group: the first parameter with the key must be this one.
  static void check_addressable(const EffectC& effect, const ParamGroupC& group, const std::string& key,
                                const ParameterC& param) {
    for (const auto [i, first] : params_of(group)) {
      if (param_key(group, i) == key) {
        if (first != &param)
          throw DescribeErrorC{std::string("effect \"") + effect.get_name() + "\": group \"" + group.get_name() +
                               "\" has two parameters called \"" + key + "\""};
        return;
      }
    }
  }

  ProductionC& m_rProduction;
  ClassRegistryC& m_rRegistry;
  // Held in canonical form, as describe_production makes them, so lexically_relative works on
  // matching spellings.
  fs::path m_rFilesFolder;
  fs::path m_rDescriptionFolder;
  // One key per file-list handle, in list order.
  std::vector<std::string> m_vKeys;
  // File names already used in the files folder, to spot clashes between entries.
  std::vector<std::string> m_vWrittenNames;
};

}  // namespace

std::string describe_production(ProductionC& production, const fs::path& files_folder,
                                const fs::path& description_folder, JsonT& out) {
  try {
    // Both folders in one canonical spelling, so relative paths come out short.
    std::error_code ec;
    const fs::path files = fs::weakly_canonical(fs::absolute(files_folder), ec);
    const fs::path base = fs::weakly_canonical(fs::absolute(description_folder), ec);
    // out is assigned only when describe finishes, so on a fault it keeps whatever it held before.
    out = DescriberC(production, files, base).describe();
  } catch (const DescribeErrorC& e) {
    return e.m_sText;
  }
  // An empty text means success.
  return {};
}
