#pragma once
// A loaded project: the composition, the imported-file list, the device
// drivers and the music path, read from a project file or a memory block
// and written back in the same top-level layout.
//
// Top level: the signature, then chunks of version 0x10001 (higher versions
// are skipped): 0x1000 one file-list entry, 0x2000 the composition, 0x4000
// the music path, 0x5000 one device driver. Load failures are shown in one
// "Load Error" box; the texts stay available through the last load's errors.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/function_ref.h"
#include "math/crt_random.h"
#include "plugin/class_key.h"

class ChunkReaderC;
class ChunkWriterC;
class ClassRegistryC;
class CompositionC;
class DeviceListC;
class ImportListC;

constexpr uint32_t PROJECT_CHUNK_VERSION = 0x10001;
constexpr uint32_t PROJECT_FILE_ENTRY = 0x1000;
constexpr uint32_t PROJECT_COMPOSITION = 0x2000;
constexpr uint32_t PROJECT_MUSIC_PATH = 0x4000;
constexpr uint32_t PROJECT_DEVICE_DRIVER = 0x5000;

class ProductionC {
 public:
  // The registry creates every stored object; it must outlive the production.
  explicit ProductionC(ClassRegistryC* registry);
  virtual ~ProductionC();
  ProductionC(const ProductionC&) = delete;
  ProductionC& operator=(const ProductionC&) = delete;

  // 0 on success, otherwise the failing status (after the "Load Error" box).
  uint32_t load_from_file(const char* path);
  // The block must stay valid during the load; null or empty gives 3 silently.
  uint32_t load_from_memory(const void* data, size_t size);
  // The top-level loop; 0 or 1 mean success.
  uint32_t load_project(ChunkReaderC* reader);
  // Signature and top-level chunks: music path, device drivers, file-list
  // entries, composition. References to imported files are written as their
  // entry indices.
  uint32_t save_to_memory(std::vector<uint8_t>& out);
  // The same bytes as the whole file `path`; a failed write leaves no partial
  // file (STATUS_NOT_OPEN: cannot be created, STATUS_WRITE_ERROR: not written).
  uint32_t save_to_file(const char* path);

  // Called with 0 before the first chunk and with position / size after each
  // top-level chunk (always 0 when loading from memory).
  void set_progress_callback(std::function<void(float)> callback) { m_rProgress = std::move(callback); }

  CompositionC* get_composition() const { return m_pComposition; }
  ImportListC* get_file_list() const { return m_pFileList; }
  DeviceListC* get_device_list() const { return m_pDeviceList; }
  const std::string& get_music_file() const { return m_sMusicFile; }
  void set_music_file(const std::string& path) { m_sMusicFile = path; }
  ClassRegistryC* get_registry() const { return m_pRegistry; }
  // Error texts of the last load, in the order they were added.
  const std::vector<std::string>& get_load_errors() const { return m_rLoadErrors; }
  // The last load found a project file (it opened and its signature
  // matched), however far it got; false after a file that is no project.
  bool is_project_file() const { return m_bProjectFile; }
  // What the objects this production loads or builds draw as they are made
  // (crt_random.h); its sequence goes on from load to load.
  CrtRandomC& get_making_random() { return m_rMakingRandom; }

  // Releases the composition and the file list and starts empty ones.
  void reset();
  // Exchanges the composition, the file list and the music path with
  // `other`'s; the device drivers stay where they are (a running
  // production keeps its started devices). Both must share the registry.
  void swap_contents(ProductionC& other);
  // The end of a run: releases the composition, then the file list, then
  // every device driver; the production is empty afterwards.
  void release_all();

 private:
  // Loads with the pictures decoded ahead on worker threads; when one of them
  // fails, loads again in order, so the failure, its texts and the state
  // left behind are those of a load that met it in its place.
  uint32_t load_in_order_if_needed(FunctionRefC<uint32_t(bool decode_ahead)> load);
  uint32_t load_with(ChunkReaderC* reader, uint32_t open_status, bool decode_ahead);
  uint32_t load_file_entry(ChunkReaderC* reader, uint32_t version, std::vector<class FileHandleC*>& entries);
  uint32_t load_device_driver(ChunkReaderC* reader);
  // `writer` must answer file indices for this production's file list.
  uint32_t save_project(ChunkWriterC* writer);
  void release_contents();

  ClassRegistryC* m_pRegistry;
  DeviceListC* m_pDeviceList;
  ImportListC* m_pFileList = nullptr;
  CompositionC* m_pComposition = nullptr;
  std::string m_sMusicFile;
  std::function<void(float)> m_rProgress;
  std::vector<std::string> m_rLoadErrors;
  bool m_bProjectFile = false;
  CrtRandomC m_rMakingRandom;
};
