#pragma once
// The plasma's parameter groups: each has a fixed set of members, made by
// its constructor from the group id, and a chunk format of its own: the
// group head (0x1000), then per member, in a fixed order, one chunk of its
// own id holding the parameter's chunks directly (no type word). All
// chunks are version 1; anything else is skipped when loading.
//
// Ownership: the group owns its members, except when it took over another
// group's members as an undo copy.
#include <cstdint>
#include <vector>

#include "param/param_group.h"

class ParameterC;

constexpr int32_t PLASMA_GROUP_TRANSFORM = 0;
constexpr int32_t PLASMA_GROUP_ATTRIBUTES = 1;
constexpr int32_t PLASMA_GROUP_RIPPLE = 2;
constexpr int32_t PLASMA_GROUP_WARP = 3;
constexpr int32_t PLASMA_GROUP_ROTATION = 4;
constexpr int32_t PLASMA_GROUP_COUNT = 5;

// Members by the order in which their group writes them.
enum PlasmaTransformSlotE { TRANSFORM_POSITION, TRANSFORM_PIVOT, TRANSFORM_ROTATION, TRANSFORM_SCALE };
enum PlasmaAttributeSlotE { ATTRIBUTE_COLOR, ATTRIBUTE_IMAGE, ATTRIBUTE_RENDER_MODE, ATTRIBUTE_TILE, ATTRIBUTE_SIZE };
// Ripple, warp and rotation share the first three; only ripple and warp
// have the fourth.
enum PlasmaMotionSlotE { MOTION_AMOUNT, MOTION_CENTER, MOTION_FREQUENCE, MOTION_SPEED };
// The rotation group has no frequency: its speed takes the third place.
constexpr int ROTATION_SPEED = 2;

constexpr int32_t PLASMA_RENDER_NORMAL = 0;
constexpr int32_t PLASMA_RENDER_ADD = 1;
constexpr int32_t PLASMA_RENDER_MULT = 2;

class PlasmaGroupC : public ParamGroupC {
 public:
  // A group id outside 0..4 gives an empty group.
  PlasmaGroupC(EffectC* effect, int32_t group_id);
  ~PlasmaGroupC() override;
  PlasmaGroupC(const PlasmaGroupC&) = delete;
  PlasmaGroupC& operator=(const PlasmaGroupC&) = delete;

  // The same members with their defaults.
  PlasmaGroupC* create() const override;
  // Base fields and each member's contents, kept in this group's members.
  void copy_from(const EditObjectC* other) override;
  // Base fields, sharing the other's members.
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  // Returns 1 (end) when complete, else the first reader or parameter error.
  uint32_t load(ChunkReaderC* reader) override;

  int get_param_count() const override { return static_cast<int>(m_vMembers.size()); }
  // In the editor's order, which differs from the stored order in "Attributes".
  ParameterC* get_param(int index) const override;
  // By stored order (the slots above); null out of range.
  ParameterC* get_member(int slot) const;

 private:
  struct MemberC {
    ParameterC* m_pParam;
    uint32_t m_ui32Chunk;
    int m_i32EditorIndex;
  };
  void add_member(ParameterC* param, uint32_t chunk, int editor_index);
  void release_members();

  std::vector<MemberC> m_vMembers;
  // False while the members are another group's (undo copy).
  bool m_bOwnsMembers = true;
};
