#pragma once
// One layer of a composition: a timed stack of effects. Index 0 is the
// topmost effect, drawn last. The layer owns its effects and its time
// segment, except as an undo copy, which shares its source's and owns nothing.
//
// Persistent form (inside the composition's 0x2000 chunk):
//   0x1000 v1: name string, uint32 flags, then the time segment's chunks
//   0x2000 v1: one effect: class id, class name, then the effect's payload
// Effects are written from the highest index down and every loaded effect
// goes to the front, so the order in memory survives a save and a load.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class ActiveSpanC;
class CompositionC;
class EffectC;

constexpr uint32_t LAYER_HEADER_CHUNK = 0x1000;
constexpr uint32_t LAYER_EFFECT_CHUNK = 0x2000;

class TimelineLayerC : public EditObjectC {
 public:
  explicit TimelineLayerC(CompositionC* parent = nullptr);
  ~TimelineLayerC() override;
  TimelineLayerC(const TimelineLayerC&) = delete;
  TimelineLayerC& operator=(const TimelineLayerC&) = delete;

  // An empty layer with the same parent composition.
  TimelineLayerC* create() const override;
  // Name, flags, segment contents, clones of the effects (parented to this
  // layer) and the parent; the effects held before are released.
  void copy_from(const EditObjectC* other) override;
  // As copy_from, but shares the other's effects and segment (undo snapshots).
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  // 0 when the chunk loop ends normally. An effect class that cannot be
  // created adds an error text to the reader and ends the load with 5; the
  // effects loaded before it stay.
  uint32_t load(ChunkReaderC* reader) override;

  virtual int get_effect_count() const { return static_cast<int>(m_rEffects.size()); }
  // Null outside [0, count).
  virtual EffectC* get_effect(int index) const;
  virtual ActiveSpanC* get_time_segment() const { return m_rTimeSegment.get(); }
  // Inserts at index 0 (the top) and sets the effect's parent layer; the
  // layer owns the effect from now on.
  virtual void add_effect(EffectC* effect);

  virtual void set_name(const char* name);
  virtual const char* get_name() const { return m_sName.c_str(); }
  virtual void set_layer_flags(uint32_t flags) { m_ui32Flags = flags; }
  virtual uint32_t get_layer_flags() const { return m_ui32Flags; }
  virtual CompositionC* get_parent() const { return m_pParent; }
  virtual void set_parent(CompositionC* parent) { m_pParent = parent; }

 private:
  uint32_t load_header(ChunkReaderC* reader);
  uint32_t load_effect(ChunkReaderC* reader);

  std::string m_sName;
  std::vector<EffectC*> m_rEffects;
  uint32_t m_ui32Flags = 0x14;
  OwnedOrSharedC<ActiveSpanC> m_rTimeSegment;
  CompositionC* m_pParent;
};
