#pragma once
// Base of every adjustable value of an effect. An effect makes its
// parameters in its constructor (name, id, style, default, limits); the
// project stores only their changeable state (flags, value, limits, labels,
// keys), and loading overwrites that state in place. Parameters are matched
// to stored data by group, id and type, never by position.
//
// Value rules shared by the types: an animated parameter (PARAM_ANIMATED and
// a track with keys) answers from its track, a static one with its stored
// value. Track results are clamped (colours always, others with
// PARAM_CLAMPED); stored values were clamped when set and are returned as
// stored. After a value change the parent group is notified.
//
// Ownership: a parameter owns its track, except an undo copy, which shares
// the track of the parameter it was restored from. It never owns its parent
// group or any file.
//
// Persistent form (inside the chunk its group opens, after the type word):
// chunk 0x1000 version 1 with uint32 flags and int32 spare, followed for
// types 1-5 by the track's chunks; then the type's own chunks. Unknown ids
// and versions are skipped; the first reader error is returned; a completed
// load returns 0.
#include <cstdint>
#include <string>

#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class AnimTrackC;
class KeyframeC;
class ParamGroupC;

constexpr int32_t PARAM_TYPE_INT = 1;
constexpr int32_t PARAM_TYPE_FLOAT = 2;
constexpr int32_t PARAM_TYPE_VECTOR2 = 3;
constexpr int32_t PARAM_TYPE_VECTOR3 = 4;
constexpr int32_t PARAM_TYPE_COLOR = 5;
constexpr int32_t PARAM_TYPE_TEXT = 6;
constexpr int32_t PARAM_TYPE_FILE = 7;

constexpr uint32_t PARAM_BASE = 0x80;         // set on every parameter
constexpr uint32_t PARAM_ANIMATED = 0x100;    // the value comes from the track (when it has keys)
constexpr uint32_t PARAM_ANIMATABLE = 0x200;  // the editor may animate it
constexpr uint32_t PARAM_CLAMPED = 0x400;     // values clamped to [min, max]
constexpr uint32_t PARAM_FILE = 0x800;        // a file parameter

constexpr uint32_t PARAM_CHUNK_BASE = 0x1000;

// Editor presentation styles: opaque to the engine and never stored, but
// part of what an effect's constructor declares.
constexpr uint32_t PARAM_STYLE_PLAIN = 1;       // a number field
constexpr uint32_t PARAM_STYLE_CHOICE = 2;      // a value from the labels
constexpr uint32_t PARAM_STYLE_FILE = 8;        // an imported file
constexpr uint32_t PARAM_STYLE_COLOR = 16;      // a colour
constexpr uint32_t PARAM_STYLE_SCALE = 33;      // a scale factor
constexpr uint32_t PARAM_STYLE_ANGLE = 65;      // degrees
constexpr uint32_t PARAM_STYLE_POSITION = 129;  // a point in the layout
constexpr uint32_t PARAM_STYLE_PIVOT = 769;     // a point relative to the object
constexpr uint32_t PARAM_STYLE_CENTER = 1281;   // a centre relative to the object

// Clamping of one component: anything not >= lo (NaN included) becomes lo,
// then anything above hi becomes hi.
constexpr float clamp_component(float v, float lo, float hi) {
  if (!(v >= lo)) v = lo;
  return v > hi ? hi : v;
}
constexpr int32_t clamp_component(int32_t v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) v = lo;
  return v > hi ? hi : v;
}

class ParameterC : public EditObjectC {
 public:
  ~ParameterC() override;
  ParameterC(const ParameterC&) = delete;
  ParameterC& operator=(const ParameterC&) = delete;

  ParameterC* create() const override = 0;
  // Deep copy: base fields and a clone of the other's track.
  void copy_from(const EditObjectC* other) override;
  // Base fields, sharing the other's track.
  void restore_from(const EditObjectC* other) override;

  virtual void set_flags(uint32_t flags) { m_ui32Flags = flags; }
  virtual void add_flags(uint32_t flags) { m_ui32Flags |= flags; }
  virtual void remove_flags(uint32_t flags) { m_ui32Flags &= ~flags; }
  virtual void toggle_flags(uint32_t flags) { m_ui32Flags ^= flags; }
  virtual uint32_t get_flags() const { return m_ui32Flags; }
  // Values below 1 become 1.
  virtual void set_spare(int32_t spare) { m_i32Spare = spare < 1 ? 1 : spare; }
  virtual int32_t get_spare() const { return m_i32Spare; }
  virtual int32_t get_type() const = 0;
  virtual void set_name(const char* name) { m_sName = name ? name : ""; }
  virtual const char* get_name() const { return m_sName.c_str(); }
  // The parameter takes ownership of `track`; the previous track is not
  // released and passes back to the caller (take it with get_track first).
  virtual void set_track(AnimTrackC* track);
  virtual AnimTrackC* get_track() const { return m_rTrack.get(); }
  virtual void set_increment(float increment) = 0;
  virtual float get_increment() const = 0;
  // Limits in the type's own value type, written through the two pointers:
  // float for int and float parameters, Vec2C / Vec3C for vectors,
  // RgbaColorC for colours. Answers whether clamping is on. Text and file
  // parameters answer false and write nothing.
  virtual bool get_range(void* out_min, void* out_max) const = 0;
  virtual void set_id(int32_t id) { m_i32Id = id; }
  virtual int32_t get_id() const { return m_i32Id; }
  virtual void set_style(uint32_t style) { m_ui32Style = style; }
  virtual uint32_t get_style() const { return m_ui32Style; }
  virtual void set_parent(ParamGroupC* parent) { m_pParent = parent; }
  virtual ParamGroupC* get_parent() const { return m_pParent; }

  bool is_animated() const { return (m_ui32Flags & PARAM_ANIMATED) != 0; }
  bool is_clamped() const { return (m_ui32Flags & PARAM_CLAMPED) != 0; }

 protected:
  // `key_type` is that of the new track; KEY_TYPE_NONE makes no track.
  ParameterC(ParamGroupC* parent, const char* name, int32_t id, uint32_t style, bool animatable,
             int32_t key_type);

  // True when the value comes from the track: animated, with keys.
  bool uses_track() const;
  // The float key at `time` of an animated parameter's track, added when
  // missing; null when static, without a track, or for a foreign key.
  KeyframeC* key_for_write(int32_t time);
  // Writes `values` into the key at `time` of an animated parameter and
  // recomputes the tangents; nothing for a static one.
  void write_animated(int32_t time, const float* values);
  // Tells the parent group that the value at `time` changed.
  void notify(int32_t time);
  void set_clamped(bool on);

  // The shared 0x1000 chunk: flags, spare and, when `with_track`, the
  // track's chunks.
  uint32_t save_base(ChunkWriterC* writer, bool with_track);
  uint32_t load_base(ChunkReaderC* reader, bool with_track);

 private:
  // Every base field but the track.
  void copy_fields(const ParameterC& other);

  int32_t m_i32Id;
  uint32_t m_ui32Style;
  uint32_t m_ui32Flags;
  int32_t m_i32Spare = 60;
  OwnedOrSharedC<AnimTrackC> m_rTrack;
  std::string m_sName;
  ParamGroupC* m_pParent;
};
