/*
 * Implements the node base: it owns the children and the attribute group, keeps the list of file
 * references, adds up world offsets through ancestors found by name, and reads and writes the base
 * chunks. add_attribute and the attribute chunk loader both create the group on first use, named
 * from the node's name at that moment. File references load as null slots whose addresses are
 * handed to the reader for patching, so the vector must not reallocate after load_base fills it.
 */
#include "asx/asx_node.h"

#include <cctype>

#include "asx/asx_attribute_group.h"
#include "asx/asx_tree_places.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/file_index_map.h"
#include "param/parameter.h"

namespace {

constexpr uint32_t CHUNK_BASE_NAMES = 0x1000;
constexpr uint32_t CHUNK_BASE_ATTRIBUTES = 0x2000;
constexpr uint32_t CHUNK_BASE_FILES = 0x3000;
constexpr size_t NAME_MAX_LENGTH = 255;

// Compares byte by byte after tolower. The strings are equal only if both end together, so "Pos"
// against "Position" is unequal.
bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

}  // namespace

AsxNodeC::AsxNodeC() = default;
AsxNodeC::~AsxNodeC() = default;

void AsxNodeC::add_child(AsxNodeC* child) {
  if (child) m_rChildren.emplace_back(child);
}

AsxNodeC* AsxNodeC::get_child(int i) const {
  return i >= 0 && i < get_child_count() ? m_rChildren[static_cast<size_t>(i)].get() : nullptr;
}

AsxNodeC* AsxNodeC::remove_child(int i) {
  // get_child does the range check; release comes before erase so the list's unique_ptr does not
  // destroy the returned child.
  if (!get_child(i)) return nullptr;
  AsxNodeC* child = m_rChildren[static_cast<size_t>(i)].release();
  m_rChildren.erase(m_rChildren.begin() + i);
  return child;
}

void AsxNodeC::add_attribute(ParameterC* param) {
  if (!param) return;
  if (!m_pAttributes) m_pAttributes = std::make_unique<AsxAttributeGroupC>(m_sName.c_str());
  // The id is the index the parameter is about to take; for example, a group holding 3 parameters
  // gives id 3.
  param->set_id(m_pAttributes->get_param_count());
  param->set_parent(m_pAttributes.get());
  m_pAttributes->add_param(param);
}

int AsxNodeC::get_attribute_count() const { return m_pAttributes ? m_pAttributes->get_param_count() : 0; }

ParameterC* AsxNodeC::get_attribute(int i) const { return m_pAttributes ? m_pAttributes->get_param(i) : nullptr; }

void AsxNodeC::remove_attribute(int i) {
  ParameterC* param = get_attribute(i);
  if (!param) return;
  // The node deletes the parameter itself once it is out of the group.
  m_pAttributes->remove_param(i);
  delete param;
}

int AsxNodeC::find_attribute(const char* name) const {
  for (int i = 0; i < get_attribute_count(); ++i) {
    // A null name is compared as an empty string.
    if (equal_ignoring_case(get_attribute(i)->get_name(), name ? name : "")) return i;
  }
  return -1;
}

void AsxNodeC::set_attribute_group(AsxAttributeGroupC* group) { m_pAttributes.reset(group); }

void AsxNodeC::add_file_ref(FileHandleC* file) {
  if (file) m_apFileRefs.push_back(file);
}

FileHandleC* AsxNodeC::get_file_ref(int i) const {
  return i >= 0 && i < get_file_ref_count() ? m_apFileRefs[static_cast<size_t>(i)] : nullptr;
}

void AsxNodeC::remove_file_ref(int i) {
  if (i >= 0 && i < get_file_ref_count()) m_apFileRefs.erase(m_apFileRefs.begin() + i);
}

Vec3C AsxNodeC::get_world_offset(std::span<AsxNodeC* const> roots, int32_t time) const {
  // Builds the name lookup on every call; callers querying many nodes of one tree can use the
  // overload that takes names.
  return get_world_offset(AsxNodeNamesC(roots), time);
}

Vec3C AsxNodeC::get_world_offset(const AsxNodeNamesC& names, int32_t time) const {
  Vec3C offset = get_own_offset(time);
  for (const AsxNodeC* node : names.ancestors(this)) offset = offset + node->get_own_offset(time);
  return offset;
}

uint32_t AsxNodeC::save_base(ChunkWriterC* writer) const {
  // The kind byte is written only in version 2; load_base also accepts version 1 chunks, which
  // lack it.
  writer->begin_chunk(CHUNK_BASE_NAMES, 2);
  writer->write_string(m_sName, NAME_MAX_LENGTH);
  writer->write_string(m_sParentName, NAME_MAX_LENGTH);
  writer->write_u8(m_ui8Kind);
  writer->end_chunk();
  if (m_pAttributes) {
    writer->begin_chunk(CHUNK_BASE_ATTRIBUTES, 2);
    m_pAttributes->save(writer);
    writer->end_chunk();
  }
  writer->begin_chunk(CHUNK_BASE_FILES, 2);
  // The count field is 16 bits, so references beyond 65535 are not saved.
  const size_t count = m_apFileRefs.size() < 0xffff ? m_apFileRefs.size() : 0xffff;
  const uint16_t stored = static_cast<uint16_t>(count);
  writer->write(&stored, 2);
  // Each reference is stored as the writer's file index found by find_file_index.
  for (size_t i = 0; i < count; ++i) writer->write_i32(find_file_index(writer, m_apFileRefs[i]));
  writer->end_chunk();
  return writer->get_status();
}

uint32_t AsxNodeC::load_base(ChunkReaderC* reader) {
  return read_chunks(
      reader, {{CHUNK_BASE_NAMES, {1, 2},
                [&](uint32_t version) {
                  std::string name;
                  std::string parent;
                  uint8_t kind = 0;
                  reader->read_string(name);
                  reader->read_string(parent);
                  if (version >= 2) reader->read_u8(kind);
                  // Fields are assigned only after every read succeeds, so a short chunk leaves
                  // the name, parent name and kind unchanged.
                  if (reader->get_status() != STATUS_OK) return reader->get_status();
                  m_sName = std::move(name);
                  m_sParentName = std::move(parent);
                  m_ui8Kind = kind;
                  return STATUS_OK;
                }},
               {CHUNK_BASE_ATTRIBUTES, {2},
                [&](uint32_t) {
                  if (!m_pAttributes) m_pAttributes = std::make_unique<AsxAttributeGroupC>(m_sName.c_str());
                  const uint32_t status = m_pAttributes->load(reader);
                  // Any success status from the group is reported as STATUS_OK.
                  return status_succeeded(status) ? STATUS_OK : status;
                }},
               {CHUNK_BASE_FILES, {2}, [&](uint32_t) {
                  uint16_t count = 0;
                  if (reader->read(&count, 2) != STATUS_OK) return reader->get_status();
                  const uint32_t payload = reader->get_chunk_size();
                  // Each index takes 4 bytes after the 2-byte count; for example, a 14-byte
                  // payload allows at most 3 indices.
                  if (count > (payload >= 2 ? (payload - 2) / 4 : 0)) return STATUS_READ_ERROR;
                  std::vector<int32_t> indices(count);
                  for (int32_t& index : indices) reader->read_i32(index);
                  if (reader->get_status() != STATUS_OK) return reader->get_status();
                  // Existing references are replaced; an index of -1 leaves its slot null and
                  // registers no patch.
                  m_apFileRefs.assign(count, nullptr);
                  for (size_t i = 0; i < indices.size(); ++i) {
                    if (indices[i] != -1) reader->add_file_patch(reinterpret_cast<void**>(&m_apFileRefs[i]), indices[i]);
                  }
                  return STATUS_OK;
                }}});
}
