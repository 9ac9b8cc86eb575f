/*
 * Gives ImportableC defaults that refuse import and creation, and implements file handles and the
 * project's list of imported files. The list holds handles in order, and each handle points to an
 * importable or is a folder, and may name a parent folder. An ordinary list releases every handle
 * and its importable when destroyed, while an undo copy shares its source's handles and releases
 * nothing. Deleting a handle takes it out of the list and, when a recorder is set, hands it to the
 * undo recorder.
 */
#include "plugin/imported_file.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string_view>

// ---- importable ---------------------------------------------------------

bool ImportableC::import_file(const char*, const ImportOptionsC&) { return false; }
bool ImportableC::create_new(void*) { return false; }
// True by default, so an importable with no editor operation of its own reports success.
bool ImportableC::editor_operation(void*, void*, void*) { return true; }
void ImportableC::editor_notify(void*, void*, void*, void*) {}
FileHandleC* ImportableC::get_reference_file(int) const { return nullptr; }

bool ImportableC::equals(const ImportableC* other) const {
  // Objects are equal only with the same class identifier and the same file name, and a null name
  // compares equal to an empty one.
  if (!other || !(get_class_id() == other->get_class_id())) return false;
  const char* a = get_file_name();
  const char* b = other->get_file_name();
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// ---- file handle --------------------------------------------------------

FileHandleC* FileHandleC::create() const { return new FileHandleC(); }

void FileHandleC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const FileHandleC*>(other);
  // Pointers are copied, so both handles then refer to the same importable and parent folder.
  m_i32UseCount = o->m_i32UseCount;
  m_pImportable = o->m_pImportable;
  m_pParentFolder = o->m_pParentFolder;
  m_ui32HandleFlags = o->m_ui32HandleFlags;
  m_sName = o->m_sName;
}

uint32_t FileHandleC::save(ChunkWriterC*) { return 0; }
uint32_t FileHandleC::load(ChunkReaderC*) { return 0; }

// ---- file list ----------------------------------------------------------

ImportListC::~ImportListC() {
  // An undo copy's handles belong to its source, so releasing them here would free objects the
  // source still uses.
  if (is_undo_copy()) return;
  for (FileHandleC* handle : m_rHandles) {
    if (handle->get_importable()) handle->get_importable()->release();
    handle->release();
  }
}

ImportListC* ImportListC::create() const { return new ImportListC(); }

void ImportListC::copy_from(const EditObjectC* other) {
  // Only undo copies take another list's contents, and they own nothing.
  if (is_undo_copy()) m_rHandles = static_cast<const ImportListC*>(other)->m_rHandles;
}

uint32_t ImportListC::save(ChunkWriterC*) { return 0; }
uint32_t ImportListC::load(ChunkReaderC*) { return 0; }

FileHandleC* ImportListC::add_importable(ImportableC* importable, FileHandleC* folder) {
  auto* handle = new FileHandleC();
  handle->set_importable(importable);
  handle->set_parent_folder(folder);
  m_rHandles.push_back(handle);
  return handle;
}

FileHandleC* ImportListC::add_folder(const char* name, FileHandleC* folder) {
  auto* handle = new FileHandleC();
  handle->set_name(name);
  handle->set_flags(FILE_HANDLE_FOLDER);
  handle->set_parent_folder(folder);
  m_rHandles.push_back(handle);
  return handle;
}

bool ImportListC::reimport(int, void*) { return false; }
bool ImportListC::import_into(int, void*, void*) { return false; }

namespace {
// Base name plus extension: what follows the last path separator.
std::string_view file_part(const char* path) {
  std::string_view p = path ? path : "";
  const size_t slash = p.find_last_of("/\\:");
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}
}  // namespace

FileHandleC* ImportListC::find_by_file_name(const char* path) const {
  const std::string_view wanted = file_part(path);
  // A null path, an empty one, or one ending in a separator matches nothing.
  if (wanted.empty()) return nullptr;
  for (FileHandleC* handle : m_rHandles) {
    const ImportableC* importable = handle->get_importable();
    // Folders and handles without an importable never match.
    if (handle->is_folder() || !importable) continue;
    const std::string_view name = file_part(importable->get_file_name());
    // Only the part after the last '/', '\' or ':' is compared, ignoring case. A query
    // "C:\maps\Rock.PNG" thus finds an entry whose file is "tex/rock.png", since both reduce to
    // eight matching characters.
    if (name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0) return handle;
  }
  return nullptr;
}

FileHandleC* ImportListC::get_handle(int index) const {
  return index >= 0 && index < get_handle_count() ? m_rHandles[index] : nullptr;
}

FileHandleC* ImportListC::find_equal(const ImportableC* importable) const {
  for (FileHandleC* handle : m_rHandles)
    if (handle->get_importable() && handle->get_importable()->equals(importable)) return handle;
  return nullptr;
}

void ImportListC::remove_handle(FileHandleC* handle) {
  const auto it = std::find(m_rHandles.begin(), m_rHandles.end(), handle);
  // A handle that is not in the list is ignored.
  if (it != m_rHandles.end()) delete_handle(static_cast<int>(it - m_rHandles.begin()));
}

void ImportListC::delete_handle(int index) {
  if (index < 0 || index >= get_handle_count()) return;
  FileHandleC* handle = m_rHandles[index];
  // Only the list entry goes here; the handle is not released, and with a recorder set, ownership
  // passes to it through add_removed.
  m_rHandles.erase(m_rHandles.begin() + index);
  if (get_undo()) get_undo()->add_removed(handle);
}

bool ImportListC::edit_entry(int index, void* a, void* b, void* c) {
  FileHandleC* handle = get_handle(index);
  // A missing index or an entry without an importable reports true, the same as the default editor
  // operation.
  if (!handle || !handle->get_importable()) return true;
  return handle->get_importable()->editor_operation(a, b, c);
}

void ImportListC::initialize_importables(int reason, DeviceListC* devices, TimeBaseC* time_base) {
  // Handles without an importable, such as folders, are skipped.
  for (FileHandleC* handle : m_rHandles)
    if (handle->get_importable()) handle->get_importable()->initialize(reason, devices, time_base);
}
