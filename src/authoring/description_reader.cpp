/*
 * Builds a ProductionC from a parsed project description. build_description_file parses the file,
 * and build_from_description runs a BuilderC inside a CrtMakingScopeC, turning any
 * DescriptionErrorC into the returned message (empty on success). BuilderC::build resets the
 * production, then reads music, devices, composition, files and layers in that order, because
 * layer times need the composition's clock and effect parameters may name file entries. Files take
 * four passes: gather every entry key, create handles, complete scenes and scene pictures that
 * name other entries, and resolve stored-scene references by list index. Progress counts one step
 * per file entry plus one for all layers.
 */
#include "authoring/description_reader.h"

#include <algorithm>
#include <fstream>
#include <list>
#include <memory>
#include <vector>

#include "asx/asx_scene.h"
#include "authoring/param_reader.h"
#include "authoring/scene_import_context.h"
#include "authoring/song_time.h"
#include "device/device_driver.h"
#include "image/image_importable.h"
#include "math/crt_random.h"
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
#include "timeline/time_base.h"
#include "timeline/time_key.h"
#include "timeline/timeline_layer.h"

namespace fs = std::filesystem;

namespace {

// Replaces the general time forms in marker errors, because a marker's time cannot refer to a
// marker.
constexpr const char* MARKER_TIME_FORMS =
    "a marker's own time: ticks (a whole number) or seconds (such as \"48.5s\" or \"1:05.250\")";

// Names and paths are cut to this length when a project is saved.
constexpr size_t NAME_LIMIT = 255;

// Objects made by class id go back through their own release.
struct ReleaseC {
  // Registry-made objects are released through their own release call, so an OwnedT dropped on a
  // failure path gives its object back this way.
  void operator()(PluginObjectC* object) const {
    if (object) object->release();
  }
};
template <typename T>
using OwnedT = std::unique_ptr<T, ReleaseC>;

// The object the registry makes for `id`, when it is a T.
template <typename T>
OwnedT<T> create_as(ClassRegistryC& registry, const ClassKeyC& id, const JsonPlaceC& place, const char* what) {
  // On a type mismatch the made object is released before failing, so nothing is left behind. A
  // null result fails with the same message.
  PluginObjectC* object = registry.create_object(id);
  auto* typed = dynamic_cast<T*>(object);
  if (!typed) {
    if (object) object->release();
    place.fail("class " + class_id_text(id) + " makes no " + what);
  }
  return OwnedT<T>(typed);
}

int32_t positive(const JsonPlaceC& place) {
  const int32_t v = place.as_int32();
  // Zero fails as well as negatives.
  if (v <= 0) place.fail("must be a positive whole number");
  return v;
}

int32_t in_range(const JsonPlaceC& place, int32_t lo, int32_t hi, const char* stored_as) {
  const int32_t v = place.as_int32();
  // `stored_as` names the storage: "a byte" gives "stored as a byte: 0 to 255".
  if (v < lo || v > hi)
    place.fail(std::string("stored as ") + stored_as + ": " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

// An array of time keys, or {"offset": ticks, "keys": [...]}. A key is a
// tick count or {"time": ticks, "flags": f}; times may repeat but not go back.
void read_span(ActiveSpanC* span, const JsonPlaceC& place) {
  int32_t offset = 0;
  JsonPlaceC keys = place;
  // A bare array means keys with offset 0. The object form may give only an offset, which is then
  // set with no keys added.
  if (!place.get().is_array()) {
    place.expect_object({"offset", "keys"});
    if (place.has("offset")) offset = place.member("offset").as_time();
    if (!place.has("keys")) {
      span->set_offset(offset);
      return;
    }
    keys = place.member("keys");
  }
  const size_t n = keys.expect_array();
  int32_t previous = 0;
  for (size_t i = 0; i < n; ++i) {
    const JsonPlaceC key = keys.item(i);
    JsonPlaceC time_place = key;
    uint32_t flags = 0;
    if (key.get().is_object()) {
      key.expect_object({"time", "flags"});
      time_place = key.member("time");
      if (key.has("flags")) flags = key.member("flags").as_flags();
    }
    const int32_t time = time_place.as_time();
    // Equal times pass, a drop fails: [0, 10, 10, 5] fails at item 3 with "5 comes after 10".
    if (i > 0 && time < previous)
      time_place.fail("key times must not go back: " + std::to_string(time) + " comes after " +
                      std::to_string(previous));
    previous = time;
    // The offset is still 0, so the key keeps the time as given.
    span->add_key(time)->set_key_flags(static_cast<int32_t>(flags));
  }
  // The offset is set only after every key is added.
  span->set_offset(offset);
}

enum class EntryKindE { FOLDER, FILE, SCENE, SCENE_IMAGE };

// One entry of the file list, as the first pass sees it.
struct EntryC {
  EntryKindE m_eKind = EntryKindE::FILE;
  bool m_bFolder = false;
  // Empty for a scene or scene picture without name or id; at most one entry may hold it.
  std::string m_sKey;
};

// Holds the state shared by the passes over one description; a builder is made for a single build
// call.
class BuilderC {
 public:
  BuilderC(ProductionC& production, const fs::path& base_folder, const BuildProgressT& progress,
           std::vector<std::string>* warnings)
      : m_rProduction(production),
        m_rRegistry(*production.get_registry()),
        m_rBase(base_folder),
        m_rProgress(progress),
        m_pWarnings(warnings),
        m_rContext(production, base_folder) {}

  void build(const JsonPlaceC& root) {
    root.expect_object({"music", "devices", "composition", "files", "layers"});
    // The production is cleared before anything is read, so a failure later leaves whatever was
    // built up to that point.
    m_rProduction.release_all();
    m_rProduction.reset();
    m_rProduction.set_music_file(root.has("music") ? root.member("music").as_text(NAME_LIMIT) : "");
    read_devices(root);
    if (root.has("composition")) read_composition(m_rProduction.get_composition(), root.member("composition"));
    // Scene keys convert with the timing the production plays with.
    const CompositionC* c = m_rProduction.get_composition();
    // Set after the composition is read, so the scene importer sees the final tempo settings.
    m_rContext.set_time_base(TimeBaseC(c->get_beats_per_minute(), c->get_units_per_beat(), c->get_time_param_b()));
    // Progress steps: each file import, then the layers as one.
    const auto files = root.get().find("files");
    // Counted from the raw JSON before any check; a non-array "files" counts 0. Three files give 4
    // steps, numbered 0 to 2 for files and 3 for "layers".
    m_uiSteps = (files != root.get().end() && files->is_array() ? files->size() : 0) + 1;
    if (root.has("files")) read_files(root.member("files"));
    report_step("layers");
    if (root.has("layers"))
      read_layers(m_rProduction.get_composition(), root.member("layers").with_clock(&clock_of(*c)));
  }

 private:
  void read_devices(const JsonPlaceC& root) {
    DeviceListC* devices = m_rProduction.get_device_list();
    if (!root.has("devices")) {
      // Without "devices" the OpenGL driver is the only device, and its class must be registered.
      if (!m_rRegistry.find_descriptor(OPENGL_DEVICE_CLASS_ID))
        root.fail("no OpenGL device driver class is registered; name the device drivers in \"devices\"");
      // release hands ownership to the device list.
      devices->add(create_as<DeviceDriverC>(m_rRegistry, OPENGL_DEVICE_CLASS_ID, root, "device driver").release());
      return;
    }
    const JsonPlaceC list = root.member("devices");
    const size_t n = list.expect_array();
    for (size_t i = 0; i < n; ++i) {
      const JsonPlaceC item = list.item(i);
      const ClassKeyC id = resolve_class(m_rRegistry, ClassRoleE::DEVICE_DRIVER, item);
      devices->add(create_as<DeviceDriverC>(m_rRegistry, id, item, "device driver").release());
    }
    // Checked after the whole list, so an empty array also fails here.
    if (!devices->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)))
      list.fail("no graphics device driver: a project without one does not load");
  }

  static std::vector<const char*> composition_keys() {
    // Shared with scene entries, which add "layers".
    return {"name",         "width",        "height", "length",     "beats_per_minute", "units_per_beat",
            "time_param_a", "time_param_b", "extra",  "background", "markers"};
  }

  void read_composition(CompositionC* c, const JsonPlaceC& place) {
    place.expect_object(composition_keys());
    read_composition_settings(c, place);
  }

  // The clock the times under a composition are read with: its tempo and
  // markers.
  const SongClockC& clock_of(const CompositionC& c) { return m_lClocks.emplace_back(c); }

  // The composition keys of `place`, which the caller has checked. The
  // length may be given by the markers, so it is read after them.
  static void read_composition_settings(CompositionC* c, const JsonPlaceC& place) {
    if (place.has("name")) c->set_name(place.member("name").as_text(NAME_LIMIT).c_str());
    // A missing width or height keeps the current value, because both are set together.
    const int32_t width = place.has("width") ? positive(place.member("width")) : c->get_width();
    const int32_t height = place.has("height") ? positive(place.member("height")) : c->get_height();
    c->set_size(width, height);
    if (place.has("beats_per_minute")) c->set_beats_per_minute(positive(place.member("beats_per_minute")));
    if (place.has("units_per_beat")) c->set_units_per_beat(positive(place.member("units_per_beat")));
    if (place.has("time_param_a")) c->set_time_param_a(place.member("time_param_a").as_int32());
    if (place.has("time_param_b")) c->set_time_param_b(place.member("time_param_b").as_int32());
    if (place.has("extra")) c->set_extra(place.member("extra").as_int32());
    if (place.has("background")) {
      const JsonPlaceC p = place.member("background");
      if (!p.get().is_array() || p.get().size() != 4) p.fail("expected 4 numbers [r, g, b, a]");
      c->set_layout_color({p.item(0).as_float(), p.item(1).as_float(), p.item(2).as_float(), p.item(3).as_float()});
    }
    if (place.has("markers")) read_markers(c, place.member("markers"));
    if (place.has("length")) {
      // The clock is built after tempo and markers are set, so "length" may be given as a marker
      // or in seconds. It is used only for this one read.
      const SongClockC clock(*c);
      const JsonPlaceC p = place.member("length").with_clock(&clock);
      const int32_t length = p.as_time();
      if (length <= 0) p.fail("the length must be a positive number of ticks");
      c->set_length(length);
    }
  }

  // Kept sorted by time, as loading leaves them; one per time. A marker's
  // own time is ticks or seconds, never another marker.
  static void read_markers(CompositionC* c, const JsonPlaceC& place) {
    // A clock with the tempo but no markers, so marker times can be ticks or seconds but never
    // name a marker.
    const SongClockC tempo(SongClockC(*c).get_ticks_per_second(), {});
    struct MarkerC {
      int32_t m_i32Time;
      std::string m_sName;
    };
    std::vector<MarkerC> markers;
    const size_t n = place.expect_array();
    for (size_t i = 0; i < n; ++i) {
      const JsonPlaceC m = place.item(i);
      m.expect_object({"time", "name"});
      const JsonPlaceC time_place = m.member("time");
      int32_t time = 0;
      if (time_place.get().is_string()) {
        const std::string text = time_place.as_text();
        const std::string problem = tempo.to_ticks(text, time);
        // A problem text containing "is neither" is replaced by the marker forms; any other
        // problem is passed on as is.
        if (problem.find("is neither") != std::string::npos) time_place.fail("\"" + text + "\": " + MARKER_TIME_FORMS);
        if (!problem.empty()) time_place.fail(problem);
      } else {
        // This place has no clock, so as_time accepts ticks only.
        if (!time_place.get().is_number_integer()) time_place.fail(std::string("expected ") + MARKER_TIME_FORMS);
        time = time_place.as_time();
      }
      // Two markers at one tick fail, whatever their names.
      for (const MarkerC& other : markers)
        if (other.m_i32Time == time) time_place.fail("two markers at tick " + std::to_string(time));
      markers.push_back({time, m.member("name").as_text(NAME_LIMIT)});
    }
    // Applied in ascending time: markers given at 960 then 0 are set at 0 first.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const MarkerC& a, const MarkerC& b) { return a.m_i32Time < b.m_i32Time; });
    for (const MarkerC& m : markers) c->set_marker(m.m_i32Time, m.m_sName.c_str());
  }

  // ---- files ----

  void read_files(const JsonPlaceC& place) {
    // First the keys of every entry: parents may name entries further on.
    read_entry_keys(place);
    // Creating handles needs the keys of all entries, and completing and resolving need every
    // handle. Hence this order.
    read_entries(place);
    complete_entries(place);
    resolve_references();
  }

  void read_entry_keys(const JsonPlaceC& place) {
    const size_t n = place.expect_array();
    for (size_t i = 0; i < n; ++i) {
      const JsonPlaceC e = place.item(i);
      static const char* const ENTRY_FORMS =
          "an entry is one of {\"file\": PATH}, {\"folder\": NAME}, {\"scene\": {...}} or {\"scene_image\": SCENE}";
      if (!e.get().is_object()) e.fail(ENTRY_FORMS);
      EntryC entry;
      // Each "has" counts as 0 or 1, so exactly one of the four form keys must be present.
      const int forms = e.has("folder") + e.has("file") + e.has("scene") + e.has("scene_image");
      if (forms != 1) e.fail(ENTRY_FORMS);
      entry.m_eKind = e.has("folder")  ? EntryKindE::FOLDER
                      : e.has("file")  ? EntryKindE::FILE
                      : e.has("scene") ? EntryKindE::SCENE
                                       : EntryKindE::SCENE_IMAGE;
      entry.m_bFolder = entry.m_eKind == EntryKindE::FOLDER;
      const JsonPlaceC key_place = entry_key_place(e, entry.m_eKind);
      // When the key place is the entry object itself (an unnamed scene or picture), the key is
      // empty.
      entry.m_sKey = key_place.get().is_object() ? "" : key_place.as_text();
      // Keys must be unique, empty ones included. Two files both named "logo.png" fail on the
      // second until one is given an "id".
      for (size_t j = 0; j < m_vEntries.size(); ++j) {
        if (m_vEntries[j].m_sKey == entry.m_sKey)
          key_place.fail("\"" + entry.m_sKey + "\" already names entry " + std::to_string(j) +
                         "; give one of them an \"id\"");
      }
      m_vEntries.push_back(entry);
    }
  }

  // Entries may be preceded in the list by the textures their scenes
  // import, so each entry keeps its own handle; folder parents are set once
  // every entry has its place.
  void read_entries(const JsonPlaceC& place) {
    // Equals the array size, since read_entry_keys added one entry per item.
    const size_t n = m_vEntries.size();
    std::vector<std::pair<FileHandleC*, size_t>> folder_parents;
    for (size_t i = 0; i < n; ++i) {
      const JsonPlaceC e = place.item(i);
      report_step(m_vEntries[i].m_sKey);
      FileHandleC* handle = nullptr;
      switch (m_vEntries[i].m_eKind) {
        case EntryKindE::FOLDER:
          handle = read_folder(e);
          break;
        case EntryKindE::FILE:
          handle = read_file(e);
          break;
        case EntryKindE::SCENE:
          handle = read_scene(e);
          break;
        case EntryKindE::SCENE_IMAGE:
          handle = read_scene_image(e);
          break;
      }
      m_vHandles.push_back(handle);
      if (e.has("parent")) {
        const JsonPlaceC parent = e.member("parent");
        // A number is taken as a file-list index and set at once. A text names a folder entry, and
        // is set after every entry exists.
        if (parent.get().is_number()) {
          handle->set_parent(parent.as_int32());
        } else {
          folder_parents.emplace_back(handle, read_parent(parent));
        }
      }
    }
    // List positions are known only once every entry is added, so folder parents are turned into
    // indexes here.
    const ImportListIndexMapC positions(m_rProduction.get_file_list());
    for (const auto& [handle, folder] : folder_parents) handle->set_parent(positions.get_file_index(m_vHandles[folder]));
  }

  // Scenes and pictures refer to entries anywhere in the list, so they are
  // completed once every entry exists.
  void complete_entries(const JsonPlaceC& place) {
    for (size_t i = 0; i < m_vEntries.size(); ++i) {
      const JsonPlaceC e = place.item(i);
      // Only used for scene and scene picture entries, whose handles always carry their
      // importable.
      ImportableC* importable = m_vHandles[i]->get_importable();
      if (m_vEntries[i].m_eKind == EntryKindE::SCENE && e.member("scene").has("layers")) {
        // read_scene made this entry's importable as a SceneImportableC, so the cast holds.
        CompositionC* scene = static_cast<SceneImportableC*>(importable)->get_composition();
        // Each scene's layers read times with that scene's own tempo and markers.
        read_layers(scene, e.member("scene").member("layers").with_clock(&clock_of(*scene)));
      } else if (m_vEntries[i].m_eKind == EntryKindE::SCENE_IMAGE) {
        const JsonPlaceC ref = e.member("scene_image");
        // A null "scene_image" leaves the picture without a scene.
        if (ref.get().is_null()) continue;
        FileHandleC* scene = find_file(ref);
        // The named entry must hold a scene composition; a plain file fails here.
        if (!scene_composition_of(scene)) ref.fail("\"" + ref.as_text() + "\" is not a scene");
        static_cast<SceneImageImportableC*>(importable)->set_scene_file(scene);
      }
    }
  }

  // Stored scenes name other entries by their place in the project's list.
  void resolve_references() {
    const ImportListC* list = m_rProduction.get_file_list();
    for (const PendingReferenceC& pending : m_vReferences) {
      // The index counts every entry in the project's list, folders included.
      const int32_t index = pending.m_rReference.m_i32Index;
      FileHandleC* handle = list->get_handle(index);
      // Fails when the index is past the list or the handle is a folder or has no importable;
      // otherwise the handle is written into the waiting slot.
      if (!handle || handle->is_folder() || !handle->get_importable())
        pending.m_rPlace.fail("the stored scene refers to file entry " + std::to_string(index) + ", which " +
                              (handle ? "is a folder" : "does not exist") + " (the list has " +
                              std::to_string(list->get_handle_count()) + " entries)");
      *pending.m_rReference.m_ppSlot = handle;
    }
  }

  // {"scene": {COMPOSITION..., "layers": [...]}, "id", "parent", "flags"}.
  FileHandleC* read_scene(const JsonPlaceC& e) {
    e.expect_object({"scene", "id", "parent", "flags"});
    const JsonPlaceC scene = e.member("scene");
    std::vector<const char*> keys = composition_keys();
    keys.push_back("layers");
    // The scene object takes the composition keys plus "layers"; its layers are read later, in
    // complete_entries.
    scene.expect_object(keys);
    OwnedT<SceneImportableC> importable =
        create_as<SceneImportableC>(m_rRegistry, SCENE_IMPORTER_CLASS_ID, e, "scene importable");
    read_composition_settings(importable->get_composition(), scene);
    return add_generated(e, std::move(importable));
  }

  // {"scene_image": SCENE or null, "name", "id", "parent", "flags"}.
  FileHandleC* read_scene_image(const JsonPlaceC& e) {
    e.expect_object({"scene_image", "name", "id", "parent", "flags"});
    OwnedT<SceneImageImportableC> importable =
        create_as<SceneImageImportableC>(m_rRegistry, SCENE_TO_IMAGE_CLASS_ID, e, "scene picture");
    if (e.has("name")) importable->set_name(e.member("name").as_text(NAME_LIMIT).c_str());
    return add_generated(e, std::move(importable));
  }

  template <typename T>
  FileHandleC* add_generated(const JsonPlaceC& e, OwnedT<T> importable) {
    uint32_t flags = 0;
    if (e.has("flags")) {
      flags = e.member("flags").as_flags();
      // Bit 0 is reserved for folders, which read_folder sets.
      if (flags & FILE_HANDLE_FOLDER) e.member("flags").fail("bit 0 marks folders; a file entry cannot carry it");
    }
    // The file list takes ownership of the importable.
    FileHandleC* handle = m_rProduction.get_file_list()->add_importable(importable.release(), nullptr);
    handle->set_flags(flags);
    return handle;
  }

  // Where an entry's key comes from: its "id", else its name (a scene's
  // composition name, a folder's name, a file's stored name or path). A
  // scene or picture without a name has the empty key, which one entry may
  // hold; the entry itself is answered then.
  static JsonPlaceC entry_key_place(const JsonPlaceC& e, EntryKindE kind) {
    if (e.has("id")) return e.member("id");
    switch (kind) {
      case EntryKindE::FOLDER:
        return e.member("folder");
      case EntryKindE::FILE:
        return e.has("name") ? e.member("name") : e.member("file");
      case EntryKindE::SCENE: {
        const JsonPlaceC scene = e.member("scene");
        // Without a name the entry object is returned, which read_entry_keys turns into the empty
        // key.
        return scene.get().is_object() && scene.has("name") ? scene.member("name") : e;
      }
      case EntryKindE::SCENE_IMAGE:
        return e.has("name") ? e.member("name") : e;
    }
    return e;
  }

  FileHandleC* read_folder(const JsonPlaceC& e) {
    e.expect_object({"folder", "id", "parent", "flags"});
    const std::string name = e.member("folder").as_text(NAME_LIMIT);
    FileHandleC* folder = m_rProduction.get_file_list()->add_folder(name.c_str(), nullptr);
    // The folder bit is always set, with any given flags ORed in.
    folder->set_flags(FILE_HANDLE_FOLDER | (e.has("flags") ? e.member("flags").as_flags() : 0));
    return folder;
  }

  FileHandleC* read_file(const JsonPlaceC& e) {
    e.expect_object({"file", "importer", "settings", "name", "id", "parent", "flags"});
    const JsonPlaceC file_place = e.member("file");
    const std::string path = file_place.as_text();
    if (path.empty()) file_place.fail("empty path");
    const std::string stored_name =
        e.has("name") ? e.member("name").as_text(NAME_LIMIT) : file_place.as_text(NAME_LIMIT);
    uint32_t flags = 0;
    if (e.has("flags")) {
      flags = e.member("flags").as_flags();
      if (flags & FILE_HANDLE_FOLDER) e.member("flags").fail("bit 0 marks folders; a file entry cannot carry it");
    }

    ClassKeyC id;
    if (e.has("importer")) {
      id = resolve_class(m_rRegistry, ClassRoleE::IMPORTER, e.member("importer"));
    } else {
      // The extension includes its dot, which is dropped: "art/logo.PNG" gives ".PNG", and "PNG"
      // is looked up.
      const std::string extension = fs::path(path).extension().string();
      id = importer_for_extension(m_rRegistry, extension.empty() ? "" : extension.substr(1));
      if (id.is_null())
        file_place.fail("no importer class takes \"" + extension + "\" files; name one with \"importer\"");
    }
    // Relative paths are read from the base folder.
    const fs::path source = fs::path(path).is_absolute() ? fs::path(path) : m_rBase / path;
    std::error_code ec;
    // The file is checked before any importer object is made.
    if (!fs::is_regular_file(source, ec)) file_place.fail("cannot read \"" + source.string() + "\": no such file");

    OwnedT<ImportableC> importable = create_as<ImportableC>(m_rRegistry, id, e, "importable");
    ImageSettingsC settings;
    const bool with_settings = e.has("settings");
    if (with_settings) {
      // Only image importers take settings. Their own defaults are copied first, so any key not
      // given keeps its default.
      const auto* image = dynamic_cast<const ImageImportableC*>(importable.get());
      const ImageSettingsC* own = image ? image->get_import_settings() : nullptr;
      if (!own) e.member("settings").fail("this importer takes no settings");
      settings = *own;
      read_image_settings(settings, e.member("settings"));
    }
    auto* scene = dynamic_cast<AsxSceneC*>(importable.get());
    // Scenes import through the build context, which collects problems as warnings and list
    // references that resolve_references fills once all entries exist.
    if (scene) {
      m_rContext.set_scene_file(source);
      if (!scene->import_file(source.string().c_str(), {.m_pContext = &m_rContext}))
        file_place.fail("the importer could not read \"" + source.string() + "\"");
      for (const std::string& problem : m_rContext.take_problems()) warn(file_place, problem);
      // Each reference keeps the file's place, so its error names the right entry.
      for (const auto& reference : m_rContext.take_references()) m_vReferences.push_back({reference, file_place});
    } else if (!importable->import_file(source.string().c_str(),
                                        {.m_pImageSettings = with_settings ? &settings : nullptr})) {
      file_place.fail("the importer could not read \"" + source.string() + "\"");
    }
    // How the stored name is kept depends on the importer. File contents take a file name, scenes
    // take a path, and any other importer rejects an explicit "name".
    if (auto* content = dynamic_cast<FileContentC*>(importable.get())) {
      content->set_file_name(stored_name.c_str());
    } else if (scene) {
      scene->set_path(stored_name);
    } else if (e.has("name")) {
      e.member("name").fail("this importer keeps the path it read from; it takes no other name");
    }
    FileHandleC* handle = m_rProduction.get_file_list()->add_importable(importable.release(), nullptr);
    handle->set_flags(flags);
    return handle;
  }

  static void read_image_settings(ImageSettingsC& s, const JsonPlaceC& place) {
    place.expect_object({"mipmap", "transparency", "stencil", "gamma", "orientation"});
    // Checks a value against the byte it is stored in.
    auto byte_sized = [](const JsonPlaceC& p, int32_t v, int32_t lo, int32_t hi) {
      if (v < lo || v > hi) p.fail("stored in one byte: " + std::to_string(lo) + " to " + std::to_string(hi));
      return v;
    };
    if (place.has("mipmap")) {
      const JsonPlaceC p = place.member("mipmap");
      // Mipmap and transparency are stored as signed bytes, orientation as an unsigned byte.
      s.m_i32MipmapMode = byte_sized(p, named_value_from_json(MIPMAP_NAMES, p), -128, 127);
    }
    if (place.has("transparency")) {
      const JsonPlaceC p = place.member("transparency");
      s.m_i32TransparencyMode = byte_sized(p, named_value_from_json(TRANSPARENCY_NAMES, p), -128, 127);
    }
    if (place.has("orientation")) {
      const JsonPlaceC p = place.member("orientation");
      s.m_i32Orientation = byte_sized(p, named_value_from_json(ORIENTATION_NAMES, p), 0, 255);
    }
    if (place.has("stencil")) {
      const JsonPlaceC p = place.member("stencil");
      if (!p.get().is_array() || p.get().size() != 3) p.fail("expected 3 whole numbers [r, g, b] from 0 to 255");
      s.m_ui8StencilRed = static_cast<uint8_t>(in_range(p.item(0), 0, 255, "a byte"));
      s.m_ui8StencilGreen = static_cast<uint8_t>(in_range(p.item(1), 0, 255, "a byte"));
      s.m_ui8StencilBlue = static_cast<uint8_t>(in_range(p.item(2), 0, 255, "a byte"));
    }
    if (place.has("gamma")) {
      const JsonT& v = place.member("gamma").get();
      if (!v.is_number()) place.member("gamma").fail("expected a number");
      // Any number is accepted and kept as a double.
      s.m_dGamma = v.get<double>();
    }
  }

  // The entry of the folder named by its key.
  size_t read_parent(const JsonPlaceC& place) const {
    const std::string key = place.as_text();
    const int index = find_entry(key);
    if (index < 0) place.fail("no folder \"" + key + "\" in the file list");
    if (!m_vEntries[static_cast<size_t>(index)].m_bFolder) place.fail("\"" + key + "\" is a file, not a folder");
    return static_cast<size_t>(index);
  }

  // Returns the first match; read_entry_keys made keys unique.
  int find_entry(const std::string& key) const {
    for (size_t i = 0; i < m_vEntries.size(); ++i)
      if (m_vEntries[i].m_sKey == key) return static_cast<int>(i);
    return -1;
  }

  FileHandleC* find_file(const JsonPlaceC& place) const {
    const std::string key = place.as_text();
    const int index = find_entry(key);
    if (index < 0) place.fail("no file \"" + key + "\" in the file list");
    if (m_vEntries[static_cast<size_t>(index)].m_bFolder) place.fail("\"" + key + "\" is a folder, not a file");
    // Valid once read_entries has filled m_vHandles, which comes before every call made while
    // reading layers.
    return m_vHandles[static_cast<size_t>(index)];
  }

  // ---- layers and effects ----

  void read_layers(CompositionC* c, const JsonPlaceC& place) {
    const size_t n = place.expect_array();
    for (size_t i = 0; i < n; ++i) {
      const JsonPlaceC l = place.item(i);
      l.expect_object({"name", "flags", "time", "effects"});
      auto* layer = new TimelineLayerC(c);
      // The layer joins the composition before its fields are read.
      c->add_layer(layer);
      if (l.has("name")) layer->set_name(l.member("name").as_text(NAME_LIMIT).c_str());
      if (l.has("flags")) layer->set_layer_flags(l.member("flags").as_flags());
      if (l.has("time")) read_span(layer->get_time_segment(), l.member("time"));
      if (!l.has("effects")) continue;
      const JsonPlaceC list = l.member("effects");
      const size_t count = list.expect_array();
      // Effects are held as OwnedT until all are read, so a failure partway releases those already
      // made.
      std::vector<OwnedT<EffectC>> effects;
      for (size_t e = 0; e < count; ++e) effects.push_back(read_effect(list.item(e)));
      // The first listed is the topmost (index 0): add_effect puts each in front.
      for (auto it = effects.rbegin(); it != effects.rend(); ++it) layer->add_effect(it->release());
    }
  }

  OwnedT<EffectC> read_effect(const JsonPlaceC& place) {
    place.expect_object({"class", "name", "flags", "time", "params", "group_flags"});
    // Resolved among effect classes only.
    const ClassKeyC id = resolve_class(m_rRegistry, ClassRoleE::EFFECT, place.member("class"));
    OwnedT<EffectC> effect = create_as<EffectC>(m_rRegistry, id, place.member("class"), "effect");
    if (place.has("name")) effect->set_name(place.member("name").as_text(NAME_LIMIT).c_str());
    if (place.has("flags")) effect->set_effect_flags(place.member("flags").as_flags());
    if (place.has("time")) read_span(effect->get_time_segment(), place.member("time"));
    if (place.has("params")) {
      const JsonPlaceC groups = place.member("params");
      if (!groups.get().is_object()) groups.fail("expected an object {\"GROUP\": {\"PARAMETER\": ...}}");
      for (const auto& [group_name, value] : groups.get().items()) {
        const JsonPlaceC group_place = groups.member(group_name);
        // The group is looked up before its value's shape is checked, so an unknown group name is
        // reported first.
        ParamGroupC* group = find_group(effect.get(), group_place, group_name);
        if (!group_place.get().is_object()) group_place.fail("expected an object of parameters");
        for (const auto& [param_name, param_value] : group_place.get().items()) {
          const JsonPlaceC param_place = group_place.member(param_name);
          // The callback lets a parameter name a file entry by its key.
          read_parameter(find_param(group, param_place, param_name), param_place,
                         [this](const JsonPlaceC& p) { return find_file(p); });
        }
      }
    }
    if (place.has("group_flags")) {
      const JsonPlaceC flags = place.member("group_flags");
      if (!flags.get().is_object()) flags.fail("expected an object {\"GROUP\": flags}");
      for (const auto& [group_name, value] : flags.get().items()) {
        const JsonPlaceC p = flags.member(group_name);
        // Each key must name a group of the effect; its value is read as flags.
        find_group(effect.get(), p, group_name)->set_flags(p.as_flags());
      }
    }
    return effect;
  }

  static ParamGroupC* find_group(EffectC* effect, const JsonPlaceC& place, const std::string& name) {
    std::string list;
    for (const auto [g, group] : param_groups_of(*effect)) {
      // Returns the first group whose name equals `name`, collecting names for the error list.
      if (name == group->get_name()) return group;
      list += std::string(list.empty() ? "" : ", ") + group->get_name();
    }
    place.fail(std::string("effect class \"") + effect->get_class_name() + "\" has no group \"" + name +
               "\" (groups: " + list + ")");
  }

  static ParameterC* find_param(ParamGroupC* group, const JsonPlaceC& place, const std::string& name) {
    std::string list;
    for (const auto [i, param] : params_of(*group)) {
      // Compared against param_key, so a repeated parameter name is addressed as "NAME#2" and so
      // on.
      const std::string key = param_key(*group, i);
      if (name == key) return param;
      list += std::string(list.empty() ? "" : ", ") + key;
    }
    place.fail(std::string("group \"") + group->get_name() + "\" has no parameter \"" + name + "\" (parameters: " +
               list + ")");
  }

  void warn(const JsonPlaceC& place, const std::string& text) {
    // Without a warnings list, warnings are dropped.
    if (m_pWarnings) m_pWarnings->push_back(place.get_path() + ": " + text);
  }

  void report_step(const std::string& what) {
    // The count is passed before it is incremented, so the first step reports 0 of m_uiSteps.
    if (m_rProgress) m_rProgress(m_uiStepsDone++, m_uiSteps, what);
  }

  ProductionC& m_rProduction;
  ClassRegistryC& m_rRegistry;
  fs::path m_rBase;
  const BuildProgressT& m_rProgress;
  std::vector<std::string>* m_pWarnings;
  ToolImportContextC m_rContext;
  // One for each composition whose layers are read; places point into it.
  std::list<SongClockC> m_lClocks;
  size_t m_uiSteps = 0;
  size_t m_uiStepsDone = 0;
  std::vector<EntryC> m_vEntries;
  // The handle of each entry, in description order.
  std::vector<FileHandleC*> m_vHandles;
  struct PendingReferenceC {
    ToolImportContextC::EntryReferenceC m_rReference;
    JsonPlaceC m_rPlace;
  };
  // Stored-scene references waiting for resolve_references, each with the place its errors name.
  std::vector<PendingReferenceC> m_vReferences;
};

}  // namespace

std::string build_from_description(const JsonT& description, const fs::path& base_folder, ProductionC& production,
                                   const BuildProgressT& progress, std::vector<std::string>* warnings) {
  // What the objects draw as they are made comes from this production.
  const CrtMakingScopeC making(production.get_making_random());
  // Only description errors become the returned message, which starts with the JSON path; other
  // exceptions pass on to the caller.
  try {
    BuilderC(production, base_folder, progress, warnings).build(JsonPlaceC(description, ""));
  } catch (const DescriptionErrorC& e) {
    return e.what();
  }
  return {};
}

bool read_description_file(const fs::path& path, JsonT& out, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot open the description";
    return false;
  }
  try {
    // Parse errors become the problem text instead of leaving this function.
    out = JsonT::parse(in);
  } catch (const JsonT::exception& e) {
    problem = std::string("not valid JSON: ") + e.what();
    return false;
  }
  return true;
}

std::string build_description_file(const fs::path& path, ProductionC& production, const BuildProgressT& progress,
                                   std::vector<std::string>* warnings) {
  JsonT description;
  std::string problem;
  if (!read_description_file(path, description, problem)) return problem;
  const fs::path base = path.parent_path();
  // File paths in the description are read relative to its folder, or the current folder when the
  // path has no parent.
  return build_from_description(description, base.empty() ? fs::path(".") : base, production, progress, warnings);
}
