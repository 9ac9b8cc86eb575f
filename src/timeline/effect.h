#pragma once
// Base of every effect: a named, timed object in a layer whose parameter
// groups are evaluated at its local time and which draws through the
// graphics device once per frame.
//
// Persistent form: the effect's payload starts with chunk 0x1000 version 1
// (name, uint32 effect flags, then the time segment's chunks), followed by
// one chunk per parameter group. The base save/load below write and read the
// inside of chunk 0x1000; derived effects open that chunk themselves.
#include <cstdint>
#include <string>

#include "math/rect.h"
#include "math/vec.h"
#include "plugin/class_key.h"
#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class ActiveSpanC;
class DeviceListC;
class FileHandleC;
class ParamGroupC;
class ParameterC;
class TimeBaseC;
class TimelineLayerC;

// Roles of get_default_param.
constexpr int DEFAULT_PARAM_POSITION = 1;
constexpr int DEFAULT_PARAM_ROTATION = 2;
constexpr int DEFAULT_PARAM_SCALE = 3;
constexpr int DEFAULT_PARAM_PIVOT = 4;

constexpr uint32_t EFFECT_BASE_CHUNK = 0x1000;

class EffectC : public EditObjectC {
 public:
  EffectC();
  ~EffectC() override;
  EffectC(const EffectC&) = delete;
  EffectC& operator=(const EffectC&) = delete;

  EffectC* create() const override = 0;
  // Copies name, effect flags, the time segment's contents and the parent layer.
  void copy_from(const EditObjectC* other) override;
  // As copy_from, but shares the other's time segment.
  void restore_from(const EditObjectC* other) override;
  // The inside of chunk 0x1000: name (cut to 255 bytes), flags, time segment.
  uint32_t save(ChunkWriterC* writer) override;
  // Reads the inside of chunk 0x1000; returns 0 whatever the segment's load gave.
  uint32_t load(ChunkReaderC* reader) override;

  virtual void set_name(const char* name);
  virtual const char* get_name() const;
  virtual int get_param_group_count() const = 0;
  virtual ParamGroupC* get_param_group(int index) const = 0;  // null out of range
  virtual void set_effect_flags(uint32_t flags) { m_ui32EffectFlags = flags; }
  virtual void add_effect_flags(uint32_t flags) { m_ui32EffectFlags |= flags; }
  virtual void remove_effect_flags(uint32_t flags) { m_ui32EffectFlags &= ~flags; }
  virtual void toggle_effect_flags(uint32_t flags) { m_ui32EffectFlags ^= flags; }
  virtual uint32_t get_effect_flags() const { return m_ui32EffectFlags; }
  virtual ActiveSpanC* get_time_segment() const { return m_rTimeSegment.get(); }
  virtual ClassFamilyIdC get_family_id() const { return ClassFamilyIdC(FAMILY_EFFECT); }
  virtual ClassKeyC get_class_id() const = 0;
  virtual const char* get_class_name() const = 0;
  // Editor: a file dropped onto the effect goes to its main file parameter.
  virtual void set_default_file(int32_t time, FileHandleC* file) = 0;
  // The parameter an editor's transform tool drives for `role`, or null.
  virtual ParameterC* get_default_param(int role) = 0;
  // A parameter of group `group_id` changed at `time`; every effect here answers 0.
  virtual int param_changed(int32_t group_id, int32_t param_id, int32_t time);
  // Editor picking inside the drawn outline.
  virtual bool hit_test(const Vec2C& point) = 0;
  // Once after loading, with reason 1.
  virtual void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) = 0;
  // Evaluates the parameters at `local_time` (ticks) and draws.
  virtual void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) = 0;
  // Layout-space box of the last eval_and_draw.
  virtual Rect2C get_bounding_box() const = 0;
  // Address of the effect's placement matrix.
  virtual const void* get_transform() const = 0;

  TimelineLayerC* get_parent_layer() const { return m_pParentLayer; }
  void set_parent_layer(TimelineLayerC* layer) { m_pParentLayer = layer; }

 private:
  std::string m_sName;
  uint32_t m_ui32EffectFlags = 0x24;
  OwnedOrSharedC<ActiveSpanC> m_rTimeSegment;
  TimelineLayerC* m_pParentLayer = nullptr;
};
