/*
 * Loads and saves a whole project through chunk readers and writers. Each public load hands
 * load_in_order_if_needed a closure that resets the contents and opens a reader. load_with reports
 * open failures, runs load_project with pictures decoded ahead, and gathers the reader's error
 * texts into one message box. load_project sends each top-level chunk to its loader, then resolves
 * file references by entry index and makes sure a device driver exists. Saving builds every byte
 * in memory first and writes the file in one call.
 */
#include "project/production.h"

#include <optional>
#include <string>

#include "device/device_driver.h"
#include "image/picture_decodes.h"
#include "io/background_work.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/whole_file.h"
#include "param/file_index_map.h"
#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"

namespace {

const char* const LOAD_ERROR_CAPTION = "Load Error";

// load_project's answer when a picture decoded ahead failed: the load would
// have ended at that picture, so it has to run again in order.
constexpr uint32_t STATUS_LOAD_IN_ORDER = 0x0D0D0D0D;

// The object made for `id`, when it is of the kind the caller needs;
// anything else is released again.
template <typename T>
T* create_as(ClassRegistryC* registry, const ClassKeyC& id) {
  // A null registry or an unknown id gives null. An object of the wrong kind is released here, so
  // callers only ever see null or the requested type.
  PluginObjectC* object = registry ? registry->create_object(id) : nullptr;
  T* typed = dynamic_cast<T*>(object);
  if (object && !typed) object->release();
  return typed;
}

}  // namespace

ProductionC::ProductionC(ClassRegistryC* registry) : m_pRegistry(registry), m_pDeviceList(new DeviceListC()) {}

ProductionC::~ProductionC() {
  release_contents();
  delete m_pDeviceList;
}

void ProductionC::release_contents() {
  // The composition first: its parameters point into the file list.
  if (m_pComposition) m_pComposition->release();
  if (m_pFileList) m_pFileList->release();
  // Nulling both pointers lets reset, release_all and the destructor call this repeatedly without
  // releasing anything twice.
  m_pComposition = nullptr;
  m_pFileList = nullptr;
}

void ProductionC::release_all() {
  release_contents();
  delete m_pDeviceList;
  // A new empty list replaces the deleted one, so m_pDeviceList is never null after release_all.
  m_pDeviceList = new DeviceListC();
}

// Only these three are exchanged; the device list, the registry, the load errors, the project flag
// and the progress callback stay with each production.
void ProductionC::swap_contents(ProductionC& other) {
  std::swap(m_pComposition, other.m_pComposition);
  std::swap(m_pFileList, other.m_pFileList);
  std::swap(m_sMusicFile, other.m_sMusicFile);
}

void ProductionC::reset() {
  release_contents();
  // Every load pass starts from new objects, so a retry never sees the entries or composition of
  // the first pass.
  m_pComposition = new CompositionC();
  m_pFileList = new ImportListC();
}

uint32_t ProductionC::load_from_file(const char* path) {
  return load_in_order_if_needed([&](bool decode_ahead) {
    reset();
    FileChunkReaderC reader(m_pRegistry);
    return load_with(&reader, reader.open_file(path, PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH), decode_ahead);
  });
}

uint32_t ProductionC::load_from_memory(const void* data, size_t size) {
  // The flag is cleared before the argument check, so a null or empty block leaves is_project_file
  // false and shows no message box.
  m_bProjectFile = false;
  if (!data || size == 0) return STATUS_NOT_OPEN;
  return load_in_order_if_needed([&](bool decode_ahead) {
    reset();
    MemoryChunkReaderC reader(m_pRegistry);
    return load_with(&reader, reader.open_memory(data, size, PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH),
                     decode_ahead);
  });
}

uint32_t ProductionC::load_in_order_if_needed(FunctionRefC<uint32_t(bool decode_ahead)> load) {
  // reset() leaves drivers alone, so the count is taken before the first pass and only drivers
  // added after it are dropped before the retry. For example, with 1 driver before and 2 added by
  // the first pass, release_from(1) keeps only the original one.
  const int devices = m_pDeviceList->get_count();
  // Any status other than STATUS_LOAD_IN_ORDER, whether success or failure, is final after this
  // first, decode-ahead pass.
  const uint32_t status = load(true);
  if (status != STATUS_LOAD_IN_ORDER) return status;
  // Nothing was shown yet; the drivers the first pass added go, and the
  // composition and file list start again in reset().
  m_pDeviceList->release_from(devices);
  return load(false);
}

uint32_t ProductionC::load_with(ChunkReaderC* reader, uint32_t open_status, bool decode_ahead) {
  m_rLoadErrors.clear();
  // The project flag follows the open status alone, however far the load then gets.
  m_bProjectFile = open_status == STATUS_OK;
  if (open_status != STATUS_OK) {
    show_message_box(LOAD_ERROR_CAPTION,
                     open_status == STATUS_WRONG_FORMAT ? "File is in wrong format." : "Cannot open file for input.",
                     MessageIconE::STOP);
    return open_status;
  }
  // The decode work lives in this frame, and the reader points at it only while load_project runs;
  // it is unhooked before the object goes out of scope.
  std::optional<PictureDecodesC> decodes;
  if (decode_ahead) decodes.emplace();
  reader->set_background_work(decodes ? &*decodes : nullptr);
  // What the objects draw as they are made comes from this production.
  const CrtMakingScopeC making(m_rMakingRandom);
  const uint32_t status = load_project(reader);
  reader->set_background_work(nullptr);
  // A retry is pending, so no texts are copied and no box is shown; only the in-order pass
  // reports.
  if (status == STATUS_LOAD_IN_ORDER) return status;
  for (int i = 0; i < reader->get_error_count(); ++i) m_rLoadErrors.emplace_back(reader->get_error(i));
  // Every status the check accepts comes back as STATUS_OK, so callers see a single success value.
  if (status_succeeded(status)) return STATUS_OK;

  std::string text = "Loading file failed.\n\n";
  if (!m_rLoadErrors.empty()) {
    text += "Following error occured:\n";
    for (const std::string& e : m_rLoadErrors) text += e + "\n";
  }
  show_message_box(LOAD_ERROR_CAPTION, text.c_str(), MessageIconE::STOP);
  return status;
}

uint32_t ProductionC::load_project(ChunkReaderC* reader) {
  // This guards callers that reach load_project without a reset; the public loads have already
  // reset.
  if (!m_pComposition || !m_pFileList) reset();
  auto progress = [&] {
    if (!m_rProgress) return;
    // Position and size pass through unsigned before the division, and a size of 0 reports 0.0.
    // For example, position 512 of size 2048 reports 0.25.
    const int size = reader->get_data_size();
    m_rProgress(size != 0 ? static_cast<float>(static_cast<unsigned>(reader->get_position())) /
                                static_cast<float>(static_cast<unsigned>(size))
                          : 0.0f);
  };
  if (m_rProgress) m_rProgress(0.0f);

  std::vector<FileHandleC*> entries;  // one per counted file-list entry; null when not created
  const uint32_t status = read_chunks(
      reader,
      [&](uint32_t id, uint32_t version) -> uint32_t {
        // Chunks newer than the supported version are skipped by answering OK, as are unknown ids.
        if (version > PROJECT_CHUNK_VERSION) return STATUS_OK;
        switch (id) {
          case PROJECT_FILE_ENTRY:
            return load_file_entry(reader, version, entries);
          case PROJECT_COMPOSITION:
            return m_pComposition->load(reader);
          case PROJECT_MUSIC_PATH:
            return reader->read_string(m_sMusicFile);
          case PROJECT_DEVICE_DRIVER:
            return load_device_driver(reader);
          default:
            return STATUS_OK;
        }
      },
      progress);
  // Pictures decoded ahead are all there before anything can use them.
  BackgroundWorkC* work = reader->get_background_work();
  // Pending decodes are finished even when the chunk loop failed. A failed decode turns any status
  // into the retry request.
  if (work && !work->finish()) return STATUS_LOAD_IN_ORDER;
  if (status != STATUS_OK) return status;

  // Files may refer to entries further on, so references resolve only now.
  for (int i = 0; i < reader->get_file_patch_count(); ++i) {
    const int index = reader->get_file_patch_index(i);
    // Entries are counted in read order, including null placeholders, so indices match the saved
    // ones. A patch that points at a placeholder or outside the list only adds an error text, and
    // its slot is left unwritten.
    if (index >= 0 && index < static_cast<int>(entries.size()) && entries[index]) {
      *reader->get_file_patch_slot(i) = entries[index];
    } else {
      reader->add_error("Load Doc: FileHandle patching failed.");
    }
  }

  // A driver of the device family means success. Otherwise an OpenGL driver is created when the
  // registry can make one, and the load still returns STATUS_NOT_OPEN.
  if (m_pDeviceList->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER))) return STATUS_OK;
  show_message_box(LOAD_ERROR_CAPTION, "No default device driver.", MessageIconE::STOP);
  if (DeviceDriverC* driver = create_as<DeviceDriverC>(m_pRegistry, OPENGL_DEVICE_CLASS_ID)) {
    m_pDeviceList->add(driver);
  } else {
    reader->add_error("Load Doc: Could not initialise graphics device.");
  }
  return STATUS_NOT_OPEN;
}

uint32_t ProductionC::load_file_entry(ChunkReaderC* reader, uint32_t version, std::vector<FileHandleC*>& entries) {
  uint32_t flags = 0;
  int32_t parent = -1;
  // Entries of version 0x10000 carry neither flags nor parent and are always read as importables,
  // with flags 0 and parent -1.
  if (version != 0x10000) {
    reader->read_u32(flags);
    reader->read_i32(parent);
    if (flags & FILE_HANDLE_FOLDER) {
      std::string name;
      const uint32_t status = reader->read_string(name);
      // Folders are added at top level with no parent pointer; only the stored parent index is
      // kept. The stored flags are set whole, so the folder bit stays.
      FileHandleC* folder = m_pFileList->add_folder(name.c_str(), nullptr);
      folder->set_parent(parent);
      folder->set_flags(flags);
      entries.push_back(folder);
      return status;
    }
  }
  // A class id or name cut off by the end of the data still goes to the
  // registry: a class it cannot make is listed like any missing one, and a
  // class it can make fails in its own load on the spent reader.
  ClassKeyC id;
  std::string class_name;
  read_class_key(reader, id);
  reader->read_string(class_name);
  ImportableC* importable = create_as<ImportableC>(m_pRegistry, id);
  if (!importable) {
    reader->add_error(("- Load File: Importable " + class_name + id.to_text() +
                       " cannot be created. Propably missing DLL.")
                          .c_str());
    // The null placeholder keeps later entry indices aligned with the saved ones, and the bad
    // status goes back to the chunk loop.
    entries.push_back(nullptr);
    return STATUS_READ_ERROR;
  }
  // The handle is added even when the importable's own load fails, so its index still matches and
  // the list owns the importable.
  const uint32_t status = importable->load(reader);
  FileHandleC* handle = m_pFileList->add_importable(importable, nullptr);
  handle->set_parent(parent);
  handle->set_flags(flags);
  entries.push_back(handle);
  return status;
}

uint32_t ProductionC::load_device_driver(ChunkReaderC* reader) {
  ClassKeyC id;
  std::string name;
  read_class_key(reader, id);
  reader->read_string(name);  // a short read shows in the load below or as a missing class
  DeviceDriverC* driver = create_as<DeviceDriverC>(m_pRegistry, id);
  if (!driver) {
    reader->add_error(
        ("- Device driver: Device driver " + name + id.to_text() + " cannot be created. Propably missing DLL.").c_str());
    return STATUS_READ_ERROR;
  }
  // The driver joins the list before its own load, so the list owns it even when that load fails.
  m_pDeviceList->add(driver);
  return driver->load(reader);
}

// ---- saving -------------------------------------------------------------

uint32_t ProductionC::save_to_memory(std::vector<uint8_t>& out) {
  // The map built from the current file list lets the writer turn handle references into entry
  // indices.
  ImportListIndexMapC indices(m_pFileList);
  FileIndexWriterC<MemoryChunkWriterC> writer;
  writer.set_file_index_map(&indices);
  const uint32_t status = save_project(&writer);
  // The buffer is handed over only on success; otherwise `out` is left as it was.
  if (status == STATUS_OK) out = writer.take_data();
  return status;
}

uint32_t ProductionC::save_to_file(const char* path) {
  // Built in memory first, so a failed write leaves no partial project.
  std::vector<uint8_t> bytes;
  const uint32_t status = save_to_memory(bytes);
  if (status != STATUS_OK) return status;
  switch (write_whole_file(path, bytes.data(), bytes.size())) {
    case WriteFileE::OK:
      return STATUS_OK;
    case WriteFileE::CANNOT_CREATE:
      return STATUS_NOT_OPEN;
    case WriteFileE::CANNOT_WRITE:
      break;
  }
  // CANNOT_WRITE, and any value the switch does not list, end here.
  return STATUS_WRITE_ERROR;
}

uint32_t ProductionC::save_project(ChunkWriterC* writer) {
  writer->write(PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);

  writer->begin_chunk(PROJECT_MUSIC_PATH, PROJECT_CHUNK_VERSION);
  writer->write_string(m_sMusicFile, 255);
  writer->end_chunk();

  for (int i = 0; i < m_pDeviceList->get_count(); ++i) {
    DeviceDriverC* driver = m_pDeviceList->get_driver(i);
    writer->begin_chunk(PROJECT_DEVICE_DRIVER, PROJECT_CHUNK_VERSION);
    write_class_key(writer, driver->get_class_id());
    writer->write_string(driver->get_class_name(), 255);
    driver->save(writer);
    writer->end_chunk();
  }

  // Entries are written in list order, which is the order load_file_entry rebuilds, so saved
  // indices match on reload.
  for (int i = 0; m_pFileList && i < m_pFileList->get_handle_count(); ++i) {
    FileHandleC* handle = m_pFileList->get_handle(i);
    ImportableC* importable = handle->get_importable();
    writer->begin_chunk(PROJECT_FILE_ENTRY, PROJECT_CHUNK_VERSION);
    // A handle without an importable is saved as a folder: the folder bit is forced, so the loader
    // reads only a name for it.
    if (handle->is_folder() || !importable) {
      writer->write_u32(handle->get_flags() | FILE_HANDLE_FOLDER);
      writer->write_i32(handle->get_parent());
      writer->write_string(handle->get_name(), 255);
    } else {
      writer->write_u32(handle->get_flags());
      writer->write_i32(handle->get_parent());
      write_class_key(writer, importable->get_class_id());
      writer->write_string(importable->get_class_name(), 255);
      importable->save(writer);
    }
    writer->end_chunk();
  }

  // The composition is written after the entries its references point to. A production without one
  // writes no composition chunk.
  if (m_pComposition) {
    writer->begin_chunk(PROJECT_COMPOSITION, PROJECT_CHUNK_VERSION);
    m_pComposition->save(writer);
    writer->end_chunk();
  }
  // Results of the single writes are not checked here; the writer's accumulated status is the
  // answer.
  return writer->get_status();
}
