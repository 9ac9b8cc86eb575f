/*
 * Implements the fuzz target entry functions, the table naming them, and the converters that turn
 * sample files into target inputs. Shared state is built once per process through function-local
 * statics: the class registry, an empty temporary folder and, for drawing, a hidden OpenGL window.
 * fuzz_initialize creates the first two before any input arrives. Image targets wrap the input in
 * a chunk stream shaped like a project's file entry and load it through the importer. Scene
 * targets parse or read a scene, walk its nodes with walk_scene, and save their results back so
 * the writers run too.
 */
#include "fuzz_entries.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "asx/asx_tree_places.h"
#include "asx_parser/asx_parser.h"
#include "asx_render/asx_player_effect.h"
#include "authoring/description_reader.h"
#include "authoring/scene_import_context.h"
#include "image/jpeg_importer.h"
#include "image/png_decode.h"
#include "image/png_importer.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "opengl/opengl_device.h"
#include "opengl/opengl_viewport.h"
#include "param/file_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/resource_archive.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "timeline/device_list.h"

namespace {

// SETTINGS_CHUNK is both the chunk searched for in a saved importer and the chunk the input's
// settings bytes go into.
constexpr uint32_t OWNER_CHUNK = 0x7e57;
constexpr uint32_t SETTINGS_CHUNK = 0x2000;

// Sinks that make message boxes and debug text produce nothing during a run.
void drop_box(const char*, const char*) {}
void drop_debug(const char*) {}

// Made once: modules stay loaded for the whole run, as in the player.
ClassRegistryC& fuzz_registry() {
  // Allocated and never deleted, so the registry outlives every caller; modules named by the
  // environment are loaded before the built-in classes are registered.
  static ClassRegistryC* registry = [] {
    auto* made = new ClassRegistryC();
    if (const char* modules = std::getenv("KALINDRO_FUZZ_MODULES")) made->load_modules(modules);
    register_builtin_classes(*made);
    return made;
  }();
  return *registry;
}

// The folder relative description paths resolve in; nothing is ever in it.
const std::filesystem::path& empty_folder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    // Errors are ignored; the path is returned even if the folder could not be made.
    std::filesystem::path made = std::filesystem::temp_directory_path(ec) / "kalindro-fuzz-empty";
    std::filesystem::create_directories(made, ec);
    return made;
  }();
  return folder;
}

template <typename T>
struct ReleaseC {
  void operator()(T* object) const { object->release(); }
};
template <typename T>
using OwnedT = std::unique_ptr<T, ReleaseC<T>>;

// The settings chunk a freshly made importer of type T saves.
template <typename T>
std::vector<uint8_t> default_settings_block() {
  OwnedT<T> importable(new T());
  MemoryChunkWriterC writer;
  writer.write(PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
  importable->save(&writer);
  std::vector<uint8_t> bytes = writer.take_data();
  bytes.push_back(0);  // the memory reader's end mark
  MemoryChunkReaderC reader;
  reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
  // Each top-level chunk is skipped with end_chunk until the settings chunk is found, and that
  // chunk's payload is returned; the result is empty if T saves none.
  while (reader.begin_chunk() == STATUS_OK) {
    if (reader.get_chunk_id() == SETTINGS_CHUNK) {
      std::vector<uint8_t> block(reader.get_chunk_size());
      reader.read(block.data(), block.size());
      return block;
    }
    reader.end_chunk();
  }
  return {};
}

// Loads T from its payload chunks (name, the first `settings` bytes of the
// input as the settings, the rest as the stored bytes) inside an owner's
// chunk, as a project's file entry holds it; then asks its info and saves it.
template <typename T>
void load_stored_image(const uint8_t* data, size_t size) {
  // Computed once per T on first use. An input shorter than this becomes the whole settings chunk,
  // and no stored-bytes chunk is written.
  static const size_t settings_size = default_settings_block<T>().size();
  const size_t settings = size < settings_size ? size : settings_size;
  MemoryChunkWriterC writer;
  writer.write(PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
  writer.begin_chunk(OWNER_CHUNK, 1);
  writer.begin_chunk(0x1000, 1);
  writer.write_string("fuzz");
  writer.end_chunk();
  writer.begin_chunk(SETTINGS_CHUNK, 1);
  writer.write(data, settings);
  writer.end_chunk();
  if (size > settings) {
    writer.begin_chunk(0x3000, 1);
    // The stored-bytes chunk starts with its own length as a 32-bit value.
    writer.write_u32(static_cast<uint32_t>(size - settings));
    writer.write(data + settings, size - settings);
    writer.end_chunk();
  }
  writer.end_chunk();
  std::vector<uint8_t> bytes = writer.take_data();
  bytes.push_back(0);

  MemoryChunkReaderC reader;
  // The owner chunk is entered before load, so T reads only the payload chunks inside it.
  if (reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH) != STATUS_OK) return;
  if (reader.begin_chunk() != STATUS_OK) return;
  OwnedT<T> importable(new T());
  importable->load(&reader);
  reader.end_chunk();
  // The info query and a second save run the importer's other paths on whatever load left behind;
  // the saved bytes are discarded.
  importable->get_info();
  MemoryChunkWriterC again;
  importable->save(&again);
}

template <typename T>
std::vector<uint8_t> image_seed(const std::vector<uint8_t>& file, bool drop_png_signature) {
  std::vector<uint8_t> input = default_settings_block<T>();
  size_t skip = 0;
  if (drop_png_signature && file.size() >= 8 && std::memcmp(file.data(), PNG_SIGNATURE, 8) == 0) skip = 8;
  input.insert(input.end(), file.begin() + static_cast<std::ptrdiff_t>(skip), file.end());
  return input;
}

std::vector<uint8_t> glpng_seed(const std::vector<uint8_t>& file) { return image_seed<GlPngImportableC>(file, true); }
std::vector<uint8_t> png_seed(const std::vector<uint8_t>& file) { return image_seed<PngImportableC>(file, true); }
std::vector<uint8_t> jpg_seed(const std::vector<uint8_t>& file) { return image_seed<JpgImportableC>(file, false); }
std::vector<uint8_t> jpg_jp2_seed(const std::vector<uint8_t>& file) {
  return image_seed<JpgJp2ImportableC>(file, false);
}

// A scene text file in the stored form a project (and dump) gives it.
std::vector<uint8_t> asx_stored_seed(const std::vector<uint8_t>& file) {
  // The parse result goes to a scene named seed.asx, and whatever stored form is then written
  // becomes the seed; the write's status is not checked.
  AsxParserC parser;
  parser.parse_text(std::string(file.begin(), file.end()));
  AsxSceneC scene;
  scene.take_parsed(parser.get_scene(), "seed.asx", true);
  std::vector<uint8_t> stored;
  asx_write_stored_form(scene, nullptr, stored);
  return stored;
}

// What a player or the tool does with a loaded scene, over every node
// without recursion: file references and the scene's reference list read,
// parent names followed (the first nodes'). A tree deeper than the limit
// every walk relies on is a finding in itself.
void walk_scene(const AsxSceneC& scene) {
  // An explicit stack of node and depth, popped last-in first-out, so a deep tree uses heap rather
  // than call stack.
  std::vector<std::pair<const AsxNodeC*, int>> stack;
  for (AsxNodeC* root : scene.get_roots()) stack.emplace_back(root, 0);
  int followed = 0;
  // volatile keeps the reads that feed it from being optimized away.
  volatile uintptr_t sum = 0;
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    // A trap rather than a return, so a too-deep tree ends the run as a crash the fuzzer records.
    if (depth >= ASX_MAX_TREE_DEPTH) __builtin_trap();
    for (int i = 0; i < node->get_file_ref_count(); ++i) {
      if (const FileHandleC* file = node->get_file_ref(i)) sum = sum + file->is_folder();
    }
    // Only the first 64 nodes popped have their world offset computed.
    if (followed++ < 64) {
      // The offset's bits, so any float (negative, huge, NaN) counts.
      const float x = node->get_world_offset(scene.get_node_names(), 0).x;
      uint32_t bits = 0;
      std::memcpy(&bits, &x, sizeof bits);
      sum = sum + bits;
    }
    for (int i = 0; i < node->get_child_count(); ++i) stack.emplace_back(node->get_child(i), depth + 1);
  }
  for (int i = 0; i < scene.get_reference_file_count(); ++i) {
    if (const FileHandleC* file = scene.get_reference_file(i)) sum = sum + file->is_folder();
  }
}

// The scenes among a loaded project's files.
void walk_project_scenes(const ProductionC& production) {
  // A missing file list ends the loop; a handle's importable is walked only when it is a scene.
  const ImportListC* list = production.get_file_list();
  for (int i = 0; list && i < list->get_handle_count(); ++i) {
    if (const auto* scene = dynamic_cast<const AsxSceneC*>(list->get_handle(i)->get_importable())) walk_scene(*scene);
  }
}

// A small hidden window, made once; null without a display.
struct FrameDeviceC {
  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
};
// Built on the first call and kept even when init fails, so setup is tried only once; m_pDevice is
// set only on success.
FrameDeviceC* frame_device() {
  static FrameDeviceC* made = [] {
    auto* frame = new FrameDeviceC();
    auto* device = new OpenGLDeviceC();
    frame->m_rDevices.add(device);
    // 64 by 64 at the origin, matching the size given to init.
    const Rect2C layout({0, 0}, {64, 64});
    auto* viewport = static_cast<OpenGLViewportC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
    viewport->set_viewport(layout);
    viewport->set_layout(layout);
    device->set_hidden(true);
    if (device->init(nullptr, nullptr, 1, DEVICE_MODE_WINDOWED, 64, 64, 0, nullptr)) frame->m_pDevice = device;
    return frame;
  }();
  return made->m_pDevice ? made : nullptr;
}

}  // namespace

// Each row holds a name, an entry function and a seed converter; with a null converter, make_seeds
// copies sample files unchanged.
const std::vector<FuzzTargetC> FUZZ_TARGETS = {
    {"project_loader", fuzz_project_loader, nullptr},
    {"resource_archive", fuzz_resource_archive, nullptr},
    {"glpng_image", fuzz_glpng_image, glpng_seed},
    {"png_image", fuzz_png_image, png_seed},
    {"jpg_image", fuzz_jpg_image, jpg_seed},
    {"jpg_jp2_image", fuzz_jpg_jp2_image, jpg_jp2_seed},
    {"description", fuzz_description, nullptr},
    {"asx_text", fuzz_asx_text, nullptr},
    {"asx_stored", fuzz_asx_stored, asx_stored_seed},
    {"asx_frame", fuzz_asx_frame, nullptr},
};

// Linear search by exact name; answers null when none matches.
const FuzzTargetC* find_fuzz_target(const std::string& name) {
  for (const FuzzTargetC& target : FUZZ_TARGETS) {
    if (name == target.m_sName) return &target;
  }
  return nullptr;
}

// The sinks are set first, so messages raised while modules load are dropped too; the two getters
// are called only for their one-time setup.
void fuzz_initialize() {
  set_message_sink(drop_box);
  set_debug_sink(drop_debug);
  fuzz_registry();
  empty_folder();
}

void fuzz_project_loader(const uint8_t* data, size_t size) {
  ProductionC production(&fuzz_registry());
  // Only a project that loaded is walked and saved.
  if (production.load_from_memory(data, size) != STATUS_OK) return;
  walk_project_scenes(production);
  std::vector<uint8_t> saved;
  production.save_to_memory(saved);
}

void fuzz_resource_archive(const uint8_t* data, size_t size) {
  ResourceArchiveC archive;
  if (!parse_resource_archive(data, size, archive)) return;
  // The project inside is loaded as the player would.
  if (const ResourceEntryC* project = find_resource(archive, "DMO", "demo"))
    fuzz_project_loader(project->m_pData, project->m_uiSize);
  // Only the lookups themselves run; their results are ignored.
  find_resource(archive, "MP3", "music");
  find_resource(archive, "DLL", "blurplugin.so");
  // Every byte an entry claims must lie inside the image.
  volatile uint8_t sum = 0;
  // Reads every byte of every entry, and volatile keeps the loop, so each claimed range is
  // actually touched.
  for (const ResourceEntryC& entry : archive.m_rEntries) {
    for (size_t i = 0; i < entry.m_uiSize; ++i) sum = static_cast<uint8_t>(sum + entry.m_pData[i]);
  }
}

void fuzz_glpng_image(const uint8_t* data, size_t size) { load_stored_image<GlPngImportableC>(data, size); }
void fuzz_png_image(const uint8_t* data, size_t size) { load_stored_image<PngImportableC>(data, size); }
void fuzz_jpg_image(const uint8_t* data, size_t size) { load_stored_image<JpgImportableC>(data, size); }
void fuzz_jpg_jp2_image(const uint8_t* data, size_t size) { load_stored_image<JpgJp2ImportableC>(data, size); }

void fuzz_description(const uint8_t* data, size_t size) {
  // Parses without exceptions; invalid JSON gives a discarded value and ends the run.
  const JsonT description = JsonT::parse(data, data + size, nullptr, false);
  if (description.is_discarded()) return;
  ProductionC production(&fuzz_registry());
  // A non-empty result from build_from_description counts as failure and skips the save.
  if (!build_from_description(description, empty_folder(), production).empty()) return;
  std::vector<uint8_t> saved;
  production.save_to_memory(saved);
}

void fuzz_asx_text(const uint8_t* data, size_t size) {
  AsxParserC parser;
  // The input bytes are taken as text unchanged, zero bytes included.
  parser.parse_text(std::string(reinterpret_cast<const char*>(data), size));
  AsxSceneC scene;
  scene.take_parsed(parser.get_scene(), "fuzz.asx", true);
  // What a project would store, and the load a player would run on it.
  std::vector<uint8_t> stored;
  // Only a scene whose stored form was written is read back; that read's result is not checked.
  if (asx_write_stored_form(scene, nullptr, stored) != STATUS_OK) return;
  AsxSceneC loaded;
  asx_read_stored_form(stored.data(), stored.size(), loaded, nullptr);
}

void fuzz_asx_stored(const uint8_t* data, size_t size) {
  // Loaded into a project of two entries through the tool's import context,
  // its file references resolved as `kalindro build` resolves them.
  ProductionC production(&fuzz_registry());
  production.reset();
  // The two folder entries give references that are resolved by index some handles to point at.
  production.get_file_list()->add_folder("a", nullptr);
  production.get_file_list()->add_folder("b", nullptr);
  ToolImportContextC context(production, empty_folder());
  AsxSceneC scene;
  const uint32_t status = asx_read_stored_form(data, size, scene, &context);
  // Every collected reference slot is patched, even when the read failed, because this runs before
  // the status check.
  for (const ToolImportContextC::EntryReferenceC& reference : context.take_references())
    *reference.m_ppSlot = production.get_file_list()->get_handle(reference.m_i32Index);
  if (status != STATUS_OK) return;
  walk_scene(scene);
  std::vector<uint8_t> saved;
  asx_write_stored_form(scene, nullptr, saved);
}

void fuzz_asx_frame(const uint8_t* data, size_t size) {
  AsxParserC parser;
  parser.parse_text(std::string(reinterpret_cast<const char*>(data), size));
  AsxSceneC scene;
  scene.take_parsed(parser.get_scene(), "fuzz.asx", true);
  FrameDeviceC* frame = frame_device();
  // Without a window, only the parse has run.
  if (!frame) return;
  FileHandleC file;
  // The local scene reaches the player through this handle and is detached again at the end.
  file.set_importable(&scene);
  AsxPlayerEffectC* player = new AsxPlayerEffectC();
  const Vec2C position{32, 32}, extent{64, 64};
  // The player is centred in the 64 by 64 window and given the window's size.
  static_cast<Vec2ParamC*>(player->get_param_group(ASX_GROUP_TRANSFORM)->find_param(ASX_PARAM_POSITION))
      ->set_value(0, &position);
  ParamGroupC* attributes = player->get_param_group(ASX_GROUP_ATTRIBUTES);
  static_cast<Vec2ParamC*>(attributes->find_param(ASX_PARAM_SIZE))->set_value(0, &extent);
  static_cast<FileParamC*>(attributes->find_param(ASX_PARAM_SCENE))->set_file(0, &file);
  OpenGLDeviceC& device = *frame->m_pDevice;
  // One frame: activate, begin draw, clear, draw the effects, end; glFinish then waits until the
  // driver has run it.
  device.activate();
  device.begin_draw();
  device.clear_device(CLEAR_COLOR | CLEAR_DEPTH, {0, 0, 0, 1}, 1.0f, 0);
  device.begin_effects();
  player->eval_and_draw(0, &frame->m_rDevices, nullptr);
  device.end_effects();
  device.end_draw();
  glFinish();
  player->release();
  file.set_importable(nullptr);
}
