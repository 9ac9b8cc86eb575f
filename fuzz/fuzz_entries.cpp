#include "fuzz_entries.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "asx/asx_parser.h"
#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "image/jpeg_importer.h"
#include "image/png_decode.h"
#include "image/png_importer.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/resource_archive.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "scene/scene_classes.h"
#include "tools/description_reader.h"

namespace {

constexpr uint32_t OWNER_CHUNK = 0x7e57;
constexpr uint32_t SETTINGS_CHUNK = 0x2000;

void drop_box(const char*, const char*) {}
void drop_debug(const char*) {}

// Made once: modules stay loaded for the whole run, as in the player.
ClassRegistryC& fuzz_registry() {
  static ClassRegistryC* registry = [] {
    auto* made = new ClassRegistryC();
    if (const char* modules = std::getenv("KALINDRO_FUZZ_MODULES")) made->load_modules(modules);
    register_builtin_classes(*made);
    register_scene_classes(*made);
    return made;
  }();
  return *registry;
}

// The folder relative description paths resolve in; nothing is ever in it.
const std::filesystem::path& empty_folder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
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
    writer.write_u32(static_cast<uint32_t>(size - settings));
    writer.write(data + settings, size - settings);
    writer.end_chunk();
  }
  writer.end_chunk();
  std::vector<uint8_t> bytes = writer.take_data();
  bytes.push_back(0);

  MemoryChunkReaderC reader;
  if (reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH) != STATUS_OK) return;
  if (reader.begin_chunk() != STATUS_OK) return;
  OwnedT<T> importable(new T());
  importable->load(&reader);
  reader.end_chunk();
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
  AsxParserC parser;
  parser.parse_text(std::string(file.begin(), file.end()));
  AsxSceneC scene;
  scene.take_parsed(parser.get_scene(), "seed.asx", true);
  std::vector<uint8_t> stored;
  asx_write_stored_form(scene, nullptr, stored);
  return stored;
}

}  // namespace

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
};

const FuzzTargetC* find_fuzz_target(const std::string& name) {
  for (const FuzzTargetC& target : FUZZ_TARGETS) {
    if (name == target.m_sName) return &target;
  }
  return nullptr;
}

void fuzz_initialize() {
  set_message_sink(drop_box);
  set_debug_sink(drop_debug);
  fuzz_registry();
  empty_folder();
}

void fuzz_project_loader(const uint8_t* data, size_t size) {
  ProductionC production(&fuzz_registry());
  if (production.load_from_memory(data, size) != STATUS_OK) return;
  std::vector<uint8_t> saved;
  production.save_to_memory(saved);
}

void fuzz_resource_archive(const uint8_t* data, size_t size) {
  ResourceArchiveC archive;
  if (!parse_resource_archive(data, size, archive)) return;
  find_resource(archive, "DMO", "demo");
  find_resource(archive, "MP3", "music");
  find_resource(archive, "DLL", "blurplugin.so");
  // Every byte an entry claims must lie inside the image.
  volatile uint8_t sum = 0;
  for (const ResourceEntryC& entry : archive.m_rEntries) {
    for (size_t i = 0; i < entry.m_uiSize; ++i) sum = static_cast<uint8_t>(sum + entry.m_pData[i]);
  }
}

void fuzz_glpng_image(const uint8_t* data, size_t size) { load_stored_image<GlPngImportableC>(data, size); }
void fuzz_png_image(const uint8_t* data, size_t size) { load_stored_image<PngImportableC>(data, size); }
void fuzz_jpg_image(const uint8_t* data, size_t size) { load_stored_image<JpgImportableC>(data, size); }
void fuzz_jpg_jp2_image(const uint8_t* data, size_t size) { load_stored_image<JpgJp2ImportableC>(data, size); }

void fuzz_description(const uint8_t* data, size_t size) {
  const JsonT description = JsonT::parse(data, data + size, nullptr, false);
  if (description.is_discarded()) return;
  ProductionC production(&fuzz_registry());
  if (!build_from_description(description, empty_folder(), production).empty()) return;
  std::vector<uint8_t> saved;
  production.save_to_memory(saved);
}

void fuzz_asx_text(const uint8_t* data, size_t size) {
  AsxParserC parser;
  parser.parse_text(std::string(reinterpret_cast<const char*>(data), size));
  AsxSceneC scene;
  scene.take_parsed(parser.get_scene(), "fuzz.asx", true);
  // What a project would store, and the load a player would run on it.
  std::vector<uint8_t> stored;
  if (asx_write_stored_form(scene, nullptr, stored) != STATUS_OK) return;
  AsxSceneC loaded;
  asx_read_stored_form(stored.data(), stored.size(), loaded, nullptr);
}

void fuzz_asx_stored(const uint8_t* data, size_t size) {
  AsxSceneC scene;
  if (asx_read_stored_form(data, size, scene, nullptr) != STATUS_OK) return;
  std::vector<uint8_t> saved;
  asx_write_stored_form(scene, nullptr, saved);
}
