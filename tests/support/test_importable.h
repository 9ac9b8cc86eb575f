/*
 * save writes the name, then the reference as an index obtained from the writer. load reads both
 * back and, when the index is not -1, registers the reference field with the reader so the handle
 * is filled in later. import_file keeps the whole file in memory and takes its path as the name.
 * copy_from copies only the name and the reference, not the content. m_i32Initialized counts
 * initialize calls for tests to check.
 */
#pragma once
// An importable for tests: a stored file name and one reference to another
// imported file, resolved through the reader's file patches like a real
// importable's references. It imports any file from disk; the content is
// held for authoring tools but not saved.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/file_index_map.h"
#include "plugin/class_desc.h"
#include "plugin/file_content.h"
#include "plugin/imported_file.h"

inline const ClassKeyC TEST_IMPORTABLE_ID{0x7e57f11e, 1};

class TestImportableC : public ImportableC, public FileContentC {
 public:
  TestImportableC* create() const override { return new TestImportableC(); }
  void copy_from(const EditObjectC* other) override {
    // The caller must pass a TestImportableC; the static_cast does not check this.
    const auto* o = static_cast<const TestImportableC*>(other);
    m_sFileName = o->m_sFileName;
    m_pReference = o->m_pReference;
  }
  // Chunk 0x1000 v1: file name, int32 index of the referenced file.
  uint32_t save(ChunkWriterC* w) override {
    w->begin_chunk(0x1000, 1);
    w->write_string(m_sFileName, 255);
    // load treats an index of -1 as no reference and then leaves m_pReference as it was.
    w->write_i32(find_file_index(w, m_pReference));
    return w->end_chunk();
  }
  uint32_t load(ChunkReaderC* r) override {
    return read_chunks(r, {{0x1000, {1}, [&](uint32_t) {
                              int32_t index = -1;
                              r->read_string(m_sFileName);
                              const uint32_t status = r->read_i32(index);
                              // The patch records the address of this field, so the object must
                              // stay in place until the reader applies its patches; a failed read
                              // adds no patch.
                              if (status == STATUS_OK && index != -1)
                                r->add_file_patch(reinterpret_cast<void**>(&m_pReference), index);
                              return status;
                            }}});
  }

  const char* get_file_name() const override { return m_sFileName.c_str(); }
  bool import_file(const char* path, const ImportOptionsC&) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // This replaces any earlier content. If the path cannot be opened, the content and the name
    // both stay unchanged.
    m_vContent.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    m_sFileName = path;
    return true;
  }
  bool get_file_content(std::vector<uint8_t>& bytes) const override {
    bytes = m_vContent;
    return true;
  }
  void set_file_name(const char* name) override { m_sFileName = name; }
  void initialize(int, DeviceListC*, TimeBaseC*) override { ++m_i32Initialized; }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_IMAGE_DATA); }
  ClassKeyC get_class_id() const override { return TEST_IMPORTABLE_ID; }
  const char* get_class_name() const override { return "Test File"; }
  const char* get_info() override { return "test file"; }
  void update(int, DeviceListC*, TimeBaseC*) override {}
  int get_duration(TimeBaseC*) override { return -1; }
  float get_start_label(TimeBaseC*) override { return 0.0f; }
  float get_end_label(TimeBaseC*) override { return 0.0f; }
  ClassKeyC get_default_effect() const override { return {0x18da039d, 0xa74b471f}; }

  std::string m_sFileName;
  std::vector<uint8_t> m_vContent;
  FileHandleC* m_pReference = nullptr;
  int m_i32Initialized = 0;
};

inline const PluginClass::ClassInfoC TEST_IMPORTABLE_INFO = {
    "Test File", "Importer for tests", PluginClass::CLASS_KIND_IMPORTER, TEST_IMPORTABLE_ID, FAMILY_IMAGE_DATA,
    "res://test.html", nullptr, true};
inline PluginClass::SimpleClassDescC<TestImportableC> g_rTestImportableDesc{TEST_IMPORTABLE_INFO};
