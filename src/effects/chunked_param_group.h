#pragma once
// A parameter group whose parameters are made by its constructor and stored
// one per chunk under fixed ids: chunk 0x1000 with the group head, then for
// each table row a chunk holding that parameter's own format (no type code
// in front). Every chunk has version 2; loading maps each id back to its
// parameter, skips other ids and versions, and stops at the first status
// other than ok or end. The shared render-state, border and motion-trail
// groups are all of this kind.
//
// Ownership: as a list group, plus the parameters its constructor made while
// it is an undo copy that has not yet been restored from its source.
#include <cstdint>
#include <span>

#include "param/param_group.h"

// Table row: which parameter goes into which chunk. Rows are in save order.
struct ParamChunkC {
  int32_t m_i32ParamId;
  uint32_t m_ui32ChunkId;
};

constexpr uint32_t CHUNKED_GROUP_VERSION = 2;

class ChunkedParamGroupC : public ParamListGroupC {
 public:
  ~ChunkedParamGroupC() override;

  // An undo copy shares the other's parameters, dropping the ones its
  // constructor made; an ordinary group copies them.
  void restore_from(const EditObjectC* other) override;
  // Head, then one chunk per table row whose parameter exists.
  uint32_t save(ChunkWriterC* writer) override;
  // Returns 1 (end) when complete, else the first reader or parameter error.
  uint32_t load(ChunkReaderC* reader) override;

 protected:
  // `table` must outlive the group (a static array).
  ChunkedParamGroupC(EffectC* effect, const char* name, int32_t group_id, std::span<const ParamChunkC> table);

  // The parameter with this id as type T, or null when missing or of another type.
  template <typename T>
  T* param(int32_t id) const {
    return dynamic_cast<T*>(find_param(id));
  }

 private:
  void release_own_params();

  std::span<const ParamChunkC> m_rTable;
  // True while the parameters in the list are this group's own.
  bool m_bOwnsParams = true;
};
