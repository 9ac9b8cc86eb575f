#pragma once
// Parameter groups: the unit an effect saves and loads as one chunk, that an
// editor lists under a name, and through which a parameter tells its effect
// that it changed. ParamGroupC is the shared base (name, flags, id, owning
// effect, notification); ParamListGroupC is the ordinary group holding a list
// of parameters. Groups with other contents and chunk formats derive from
// ParamGroupC directly and use its head helpers.
//
// Ownership: a list group owns its parameters (in insertion order, the
// editor's display order), except an undo copy, which shares them. The
// effect is not owned.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class EffectC;
class ParameterC;

constexpr uint32_t GROUP_CHUNK_HEAD = 0x1000;
// A parameter's chunk id is this plus its id.
constexpr uint32_t GROUP_CHUNK_PARAM = 0x2000;

class ParamGroupC : public EditObjectC {
 public:
  ParamGroupC* create() const override = 0;
  // Name, flags, id and effect.
  void copy_from(const EditObjectC* other) override;

  virtual const char* get_name() const { return m_sName.c_str(); }
  virtual void set_name(const char* name) { m_sName = name ? name : ""; }
  virtual int get_param_count() const = 0;
  // Null outside 0..count-1.
  virtual ParameterC* get_param(int index) const = 0;
  // Forwards (group id, parameter id, time) to the owning effect and returns
  // its answer; 0 without an effect.
  virtual int notify_changed(int32_t param_id, int32_t time);
  virtual int32_t get_group_id() const { return m_i32GroupId; }
  virtual void set_group_id(int32_t id) { m_i32GroupId = id; }
  virtual EffectC* get_effect() const { return m_pEffect; }
  // A group the effect does not own but exposes (a scene's) is handed to it.
  virtual void set_effect(EffectC* effect) { m_pEffect = effect; }
  virtual void set_flags(uint32_t flags) { m_ui32GroupFlags = flags; }
  virtual void add_flags(uint32_t flags) { m_ui32GroupFlags |= flags; }
  virtual void remove_flags(uint32_t flags) { m_ui32GroupFlags &= ~flags; }
  virtual void toggle_flags(uint32_t flags) { m_ui32GroupFlags ^= flags; }
  virtual uint32_t get_flags() const { return m_ui32GroupFlags; }

  // The first parameter with this id in get_param order, or null.
  ParameterC* find_param(int32_t id) const;

 protected:
  ParamGroupC(EffectC* effect, const char* name, int32_t group_id);

  // The group head as a whole chunk 0x1000 of `version`: the name cut to 255
  // bytes, then the uint32 flags.
  uint32_t save_head(ChunkWriterC* writer, uint32_t version);
  // The payload of an open head chunk; nothing changes on a short read.
  uint32_t load_head(ChunkReaderC* reader);

 private:
  std::string m_sName;
  uint32_t m_ui32GroupFlags = 0x40;
  int32_t m_i32GroupId;
  EffectC* m_pEffect;
};

class ParamListGroupC : public ParamGroupC {
 public:
  ParamListGroupC(EffectC* effect, const char* name, int32_t group_id);
  ~ParamListGroupC() override;
  ParamListGroupC(const ParamListGroupC&) = delete;
  ParamListGroupC& operator=(const ParamListGroupC&) = delete;

  // Empty group with the same effect, name and id.
  ParamListGroupC* create() const override;
  // Base fields and clones of the other's parameters, re-parented to this
  // group; releases the parameters this group owned.
  void copy_from(const EditObjectC* other) override;
  // Base fields; shares the other's parameters (an undo copy's restore_from).
  void share_from(const EditObjectC* other) override;
  // Chunk 0x1000 version 1 (name cut to 255, flags), then per parameter in
  // list order chunk 0x2000 + id version 1: int32 type code and the
  // parameter's own chunks.
  uint32_t save(ChunkWriterC* writer) override;
  // Reads the head (version 1 only) and hands each 0x2000 + id chunk to the
  // first parameter with that id when the stored type code matches; other
  // chunks are skipped, the version of parameter chunks is ignored. Returns 1
  // (end) when complete, else the first reader or parameter error.
  uint32_t load(ChunkReaderC* reader) override;

  int get_param_count() const override { return static_cast<int>(m_rParams.size()); }
  ParameterC* get_param(int index) const override;

  // Appends and takes ownership; null is ignored. Parameters are made with
  // this group as their parent before they are added.
  virtual void add_param(ParameterC* param);
  // Removes the entry without destroying the parameter (the caller owns it
  // then); an index outside the list is ignored.
  virtual void remove_param(int index);
  // First parameter in list order with this id, or null.
  virtual ParameterC* find_param(int32_t id) const;

 private:
  OwnedOrSharedListC<ParameterC*> m_rParams;
};
