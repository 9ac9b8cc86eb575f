#pragma once
// A parameter group whose parameters its constructor makes, each stored in a
// chunk of its own fixed id: chunk 0x1000 with the group head, then one chunk
// per parameter in stored order, holding the parameter's own chunks (no type
// word). All of a group's chunks carry its one version; loading maps each id
// back to its parameter, skips other ids and versions, and stops at the
// first status other than ok or end. The render-state, border and
// motion-trail groups and the plasma's groups are all of this kind; they
// differ only in version, chunk ids, stored order and the order in which an
// editor lists the parameters.
//
// Ownership: the group owns its parameters, except an undo copy restored
// from its source, which shares the source's and has dropped the ones its
// constructor made (until something is copied into it).
#include <cstdint>
#include <vector>

#include "param/param_group.h"
#include "plugin/owned_or_shared.h"

class ChunkedParamGroupC : public ParamGroupC {
 public:
  ~ChunkedParamGroupC() override;
  ChunkedParamGroupC(const ChunkedParamGroupC&) = delete;
  ChunkedParamGroupC& operator=(const ChunkedParamGroupC&) = delete;

  // Base fields and each parameter's contents, copied into this group's own
  // parameters so pointers into the group stay valid; a parameter of another
  // type than the other's at the same place is left alone.
  void copy_from(const EditObjectC* other) override;
  // Base fields; shares the other's parameters (an undo copy's restore_from).
  void share_from(const EditObjectC* other) override;
  // Head, then one chunk per parameter in stored order.
  uint32_t save(ChunkWriterC* writer) override;
  // Returns 1 (end) when complete, else the first reader or parameter error.
  uint32_t load(ChunkReaderC* reader) override;

  int get_param_count() const override { return static_cast<int>(m_vSlots.size()); }
  // In the editor's order; null out of range.
  ParameterC* get_param(int index) const override;
  // The first parameter with this id in stored order, or null.
  ParameterC* find_param(int32_t id) const;
  // In stored order; null out of range.
  ParameterC* get_member(int slot) const {
    return slot >= 0 && slot < get_param_count() ? m_vSlots[static_cast<size_t>(slot)].m_pParam : nullptr;
  }
  uint32_t get_chunk_version() const { return m_ui32Version; }

 protected:
  ChunkedParamGroupC(EffectC* effect, const char* name, int32_t group_id, uint32_t version);

  // Takes `param` (made with this group as its parent) as the next one in
  // stored order, kept in chunk `chunk_id`; an editor lists it at
  // `editor_index`, by default where it is stored.
  void add_param(ParameterC* param, uint32_t chunk_id, int editor_index = -1);
  // The first parameter with this id as type T, or null when missing or of another type.
  template <typename T>
  T* param(int32_t id) const {
    return dynamic_cast<T*>(find_param(id));
  }

 private:
  struct SlotC {
    ParameterC* m_pParam;
    uint32_t m_ui32Chunk;
    void release_child();
  };
  // A sharing undo copy takes private copies before it is written to.
  void own_params();

  OwnedOrSharedListC<SlotC> m_vSlots;
  // Editor index -> stored slot (-1 where nothing is listed).
  std::vector<int> m_vEditorOrder;
  uint32_t m_ui32Version;
};
