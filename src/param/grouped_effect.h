#pragma once
// Base of effects whose parameters live in a fixed list of groups. It owns
// the groups (an undo copy shares its source's and never releases them),
// copies them on copy_from, shares them on share_from, and stores them: chunk
// 0x1000 version 1 holds the effect base, then every group follows in its
// own chunk, version 1, in the order the groups were added. Loading accepts
// those chunks in any order, version 1 only, and skips everything else.
//
// A derived effect adds its groups in index order from its constructor and
// re-points its parameter shortcuts in bind_params, which runs whenever the
// groups change hands.
#include <cstdint>
#include <vector>

#include "plugin/owned_or_shared.h"
#include "timeline/effect.h"

class ChunkReaderC;
class ChunkWriterC;
class EditObjectC;
class FileHandleC;
class FileParamC;
class ParamGroupC;
class ParameterC;

class GroupedEffectC : public EffectC {
 public:
  // The get_default_param answer for `role` from the four placement parameters.
  static ParameterC* pick_default_param(int role, ParameterC* position, ParameterC* rotation, ParameterC* scale,
                                        ParameterC* pivot);
  ~GroupedEffectC() override;

  // Base contents, then each group copies the other's.
  void copy_from(const EditObjectC* other) override;
  // The one rule (an undo copy shares, an ordinary effect copies), also for
  // the base's time segment.
  void restore_from(const EditObjectC* other) override { EditObjectC::restore_from(other); }
  // Base contents; shares the other's groups.
  void share_from(const EditObjectC* other) override;
  // Returns the last group's status, or the writer's (see
  // set_save_returns_writer_status).
  uint32_t save(ChunkWriterC* writer) override;
  // The chunk loop's status: 0 when complete, else the first error.
  uint32_t load(ChunkReaderC* reader) override;

  int get_param_group_count() const override { return static_cast<int>(m_vGroups.size()); }
  // Null out of range.
  ParamGroupC* get_param_group(int index) const override;

 protected:
  GroupedEffectC() = default;

  // Takes ownership; the group gets the next index and is stored under `chunk_id`.
  void add_group(ParamGroupC* group, uint32_t chunk_id);
  template <typename GroupT>
  GroupT* group_at(int index) const {
    return static_cast<GroupT*>(get_param_group(index));
  }
  // Re-points the derived effect's parameter shortcuts into the current groups.
  virtual void bind_params() {}
  // Some effects report the writer's status after the last chunk is closed
  // rather than what the last group's save returned.
  void set_save_returns_writer_status(bool on) { m_bSaveReturnsWriterStatus = on; }
  // Sets `param`'s file with this effect's undo recorder lent for the call;
  // nothing without a parameter.
  void set_file_with_undo(FileParamC* param, int32_t time, FileHandleC* file);

 private:
  struct GroupSlotC {
    ParamGroupC* m_pGroup;
    uint32_t m_ui32Chunk;
    void release_child();
  };

  OwnedOrSharedListC<GroupSlotC> m_vGroups;
  bool m_bSaveReturnsWriterStatus = false;
};
