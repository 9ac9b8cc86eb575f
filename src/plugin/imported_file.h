#pragma once
// Imported files: the project carries each file's whole content as an
// importable (made by an importer class), wrapped in a file handle that is
// one entry of the project's file list. Folders are handles without an
// importable. Effects hold handles, never importables.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/class_key.h"
#include "plugin/edit_object.h"

class DeviceListC;
class FileHandleC;
class ImportContextC;
class TimeBaseC;
struct ImageSettingsC;

// What an import from disk is given beside the path. Each importer reads
// what concerns it; what is left null takes the importer's own defaults.
struct ImportOptionsC {
  // The production the file goes into: a scene's textures, its timing and
  // the re-import answer.
  ImportContextC* m_pContext = nullptr;
  // How a picture becomes a texture (the image importers that keep them).
  const ImageSettingsC* m_pImageSettings = nullptr;
};

// Base of every imported object. Concrete importables add their data and,
// for images, the texture operations.
class ImportableC : public EditObjectC {
 public:
  ImportableC* create() const override = 0;

  // Path of the file as imported; a composition's name.
  virtual const char* get_file_name() const = 0;
  // Editor: import from disk.
  virtual bool import_file(const char* path, const ImportOptionsC& options);
  // Editor: fill a new object that needs no disk file.
  virtual bool create_new(void* argument);
  virtual bool editor_operation(void* a, void* b, void* c);
  // True for importables not made from a disk file.
  virtual bool is_generated() const { return false; }
  // Once after loading with reason 1.
  virtual void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) = 0;
  virtual void editor_notify(void* a, void* b, void* c, void* d);
  // Other imported files this one refers to.
  virtual int get_reference_file_count() const { return 0; }
  virtual FileHandleC* get_reference_file(int index) const;
  virtual ClassFamilyIdC get_family_id() const = 0;
  virtual ClassKeyC get_class_id() const = 0;
  virtual const char* get_class_name() const = 0;
  // One line for a file list ("640 x 480, ...", "error loading file").
  virtual const char* get_info() = 0;
  // Prepares the content for a file time before an effect uses it.
  virtual void update(int file_time, DeviceListC* devices, TimeBaseC* time_base) = 0;
  // Length in ticks; -1 for content without time (images).
  virtual int get_duration(TimeBaseC* time_base) = 0;
  virtual float get_start_label(TimeBaseC* time_base) = 0;
  virtual float get_end_label(TimeBaseC* time_base) = 0;
  // Effect class an editor creates when the file is placed on the timeline.
  virtual ClassKeyC get_default_effect() const = 0;
  // Same class id and byte-for-byte equal file names.
  virtual bool equals(const ImportableC* other) const;
};

constexpr uint32_t FILE_HANDLE_FOLDER = 0x1;

class FileHandleC : public EditObjectC {
 public:
  FileHandleC* create() const override;
  void copy_from(const EditObjectC* other) override;
  // Entries are written and read by the project code: nothing here.
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // Not owned: the file list releases importables.
  ImportableC* get_importable() const { return m_pImportable; }
  void set_importable(ImportableC* importable) { m_pImportable = importable; }
  int32_t get_tag() const { return m_i32Tag; }
  void set_tag(int32_t tag) { m_i32Tag = tag; }
  void add_reference() { ++m_i32UseCount; }
  void clear_references() { m_i32UseCount = 0; }
  int32_t get_reference_count() const { return m_i32UseCount; }
  FileHandleC* get_parent_folder() const { return m_pParentFolder; }
  void set_parent_folder(FileHandleC* folder) { m_pParentFolder = folder; }
  // Folder entry index as stored in the project (-1: top level).
  int32_t get_parent() const { return m_i32ParentIndex; }
  void set_parent(int32_t index) { m_i32ParentIndex = index; }
  const char* get_name() const { return m_sName.c_str(); }
  void set_name(const char* name) { m_sName = name ? name : ""; }
  void set_flags(uint32_t flags) { m_ui32HandleFlags = flags; }
  void add_flags(uint32_t flags) { m_ui32HandleFlags |= flags; }
  void remove_flags(uint32_t flags) { m_ui32HandleFlags &= ~flags; }
  void toggle_flags(uint32_t flags) { m_ui32HandleFlags ^= flags; }
  uint32_t get_flags() const { return m_ui32HandleFlags; }

  bool is_folder() const { return (m_ui32HandleFlags & FILE_HANDLE_FOLDER) != 0; }

 private:
  int32_t m_i32UseCount = 0;
  ImportableC* m_pImportable = nullptr;
  int32_t m_i32Tag = 0;
  FileHandleC* m_pParentFolder = nullptr;
  int32_t m_i32ParentIndex = -1;
  uint32_t m_ui32HandleFlags = 0;
  std::string m_sName;
};

// The project's file list. Index of an entry = its index in the project file.
// Destroying the list releases each handle's importable, then the handle.
class ImportListC : public EditObjectC {
 public:
  ImportListC() = default;
  ~ImportListC() override;
  ImportListC(const ImportListC&) = delete;
  ImportListC& operator=(const ImportListC&) = delete;

  ImportListC* create() const override;
  // Shares the other list's handles only as an undo copy would; a deep copy
  // of imported data is an editor matter.
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // The list owns the new handle; the importable passes to the list too.
  FileHandleC* add_importable(ImportableC* importable, FileHandleC* folder);
  FileHandleC* add_folder(const char* name, FileHandleC* folder);
  int get_handle_count() const { return static_cast<int>(m_rHandles.size()); }
  // Editor operations; the player never calls them.
  bool reimport(int index, void* argument);
  bool import_into(int index, void* a, void* b);
  // Matches base name and extension of the importables' file names,
  // case-insensitively; folders are skipped.
  FileHandleC* find_by_file_name(const char* path) const;
  FileHandleC* get_handle(int index) const;  // null out of range
  FileHandleC* find_equal(const ImportableC* importable) const;
  void remove_handle(FileHandleC* handle);
  // Removes the entry; the caller (or the undo recorder) owns the handle.
  void delete_handle(int index);
  bool edit_entry(int index, void* a, void* b, void* c);

  // initialize(reason, ...) on every importable in list order; folders skipped.
  void initialize_importables(int reason, DeviceListC* devices, TimeBaseC* time_base);

 private:
  std::vector<FileHandleC*> m_rHandles;
};
