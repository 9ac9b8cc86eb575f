/*
 * RecordingEffectC replaces drawing and initialisation with appends to a static log pointer, which
 * RecordingRegistryC installs on construction and clears on destruction, so records reach the log
 * of the most recently built registry. OtherRecordingEffectC differs only in class id and name,
 * and NotAnEffectC is a registered plugin object that is no EffectC. Both recorder and
 * not-an-effect classes count live instances in static counters. The registry holds a class
 * descriptor for each of the three and registers them.
 */
#pragma once
// Effects for timeline tests: instead of drawing they append (instance name,
// local time) to a log, so traversal order and times can be checked without
// a graphics device. Their payload is the base chunk only.
#include <string>
#include <utility>
#include <vector>

#include "io/chunk_loop.h"
#include "io/chunk_writer.h"
#include "math/rect.h"
#include "plugin/class_desc.h"
#include "plugin/class_registry.h"
#include "timeline/effect.h"

struct DrawRecordC {
  std::string m_sName;
  int32_t m_i32LocalTime;
  // Defaulted equality lets EXPECT_EQ compare whole logs; the time field also carries the reason
  // of an init record.
  bool operator==(const DrawRecordC&) const = default;
};

// Lets gtest print records when a comparison fails.
inline void PrintTo(const DrawRecordC& r, std::ostream* os) {
  *os << "{" << r.m_sName << ", " << r.m_i32LocalTime << "}";
}

class RecordingEffectC : public EffectC {
 public:
  // Live count, so tests can see whether effects were freed.
  RecordingEffectC() { ++s_i32Alive; }
  ~RecordingEffectC() override { --s_i32Alive; }

  RecordingEffectC* create() const override { return new RecordingEffectC(); }
  // Wraps the base payload in EFFECT_BASE_CHUNK version 1; a failing base save returns without
  // closing the chunk.
  uint32_t save(ChunkWriterC* writer) override {
    writer->begin_chunk(EFFECT_BASE_CHUNK, 1);
    const uint32_t status = EffectC::save(writer);
    if (status != STATUS_OK) return status;
    return writer->end_chunk();
  }
  uint32_t load(ChunkReaderC* reader) override {
    // Only version 1 of the base chunk is accepted, and its body goes to the base loader.
    return read_chunks(reader, {{EFFECT_BASE_CHUNK, {1}, [&](uint32_t) { return EffectC::load(reader); }}});
  }
  int get_param_group_count() const override { return 0; }
  ParamGroupC* get_param_group(int) const override { return nullptr; }
  ClassKeyC get_class_id() const override { return {0x7e570000, 1}; }
  const char* get_class_name() const override { return "Recorder"; }
  void set_default_file(int32_t, FileHandleC*) override {}
  ParameterC* get_default_param(int) override { return nullptr; }
  bool hit_test(const Vec2C&) override { return false; }
  // Logs nothing while no registry has installed the log; the reason goes in the time field after
  // an "init " prefix.
  void initialize(int reason, DeviceListC*, TimeBaseC*) override {
    if (s_pLog) s_pLog->push_back({std::string("init ") + get_name(), reason});
  }
  void eval_and_draw(int32_t local_time, DeviceListC*, TimeBaseC*) override {
    if (s_pLog) s_pLog->push_back({get_name(), local_time});
  }
  Rect2C get_bounding_box() const override { return {}; }
  // Returns this, giving each effect a distinct non-null transform.
  const void* get_transform() const override { return this; }

  static inline std::vector<DrawRecordC>* s_pLog = nullptr;
  static inline int s_i32Alive = 0;
};

// Same behaviour, another class, so saved class ids show which effect wrote them.
class OtherRecordingEffectC : public RecordingEffectC {
 public:
  // create is overridden so copies made through the descriptor keep this class.
  OtherRecordingEffectC* create() const override { return new OtherRecordingEffectC(); }
  ClassKeyC get_class_id() const override { return {0x7e570000, 2}; }
  const char* get_class_name() const override { return "Other Recorder"; }
};

// A registered class whose objects are not effects.
class NotAnEffectC : public PluginObjectC {
 public:
  NotAnEffectC() { ++s_i32Alive; }
  ~NotAnEffectC() override { --s_i32Alive; }
  PluginObjectC* create() const override { return new NotAnEffectC(); }
  static inline int s_i32Alive = 0;
};

inline const ClassKeyC RECORDER_ID{0x7e570000, 1};
inline const ClassKeyC OTHER_RECORDER_ID{0x7e570000, 2};
inline const ClassKeyC NOT_AN_EFFECT_ID{0x7e570000, 3};
// No descriptor in RecordingRegistryC uses this id.
inline const ClassKeyC MISSING_ID{0x0badc1a5, 0x00000042};

inline const PluginClass::ClassInfoC RECORDER_INFO = {
    "Recorder", "records draws", PluginClass::CLASS_KIND_EFFECT, RECORDER_ID, FAMILY_EFFECT, "", nullptr, false};
inline const PluginClass::ClassInfoC OTHER_RECORDER_INFO = {"Other Recorder",
                                                            "records draws",
                                                            PluginClass::CLASS_KIND_EFFECT,
                                                            OTHER_RECORDER_ID,
                                                            FAMILY_EFFECT,
                                                            "",
                                                            nullptr,
                                                            false};
// The info declares the effect kind and family like the recorders, so only the created object's
// type tells it apart.
inline const PluginClass::ClassInfoC NOT_AN_EFFECT_INFO = {"Not An Effect",
                                                           "makes no effect",
                                                           PluginClass::CLASS_KIND_EFFECT,
                                                           NOT_AN_EFFECT_ID,
                                                           FAMILY_EFFECT,
                                                           "",
                                                           nullptr,
                                                           false};

// A registry knowing the three test classes, and a log the effects write to
// while it lives.
class RecordingRegistryC {
 public:
  // Descriptors are members declared before the registry, so they exist before add_descriptor and
  // are destroyed after the registry.
  RecordingRegistryC() : m_rRecorder(RECORDER_INFO), m_rOther(OTHER_RECORDER_INFO), m_rNotAnEffect(NOT_AN_EFFECT_INFO) {
    m_rRegistry.add_descriptor(&m_rRecorder);
    m_rRegistry.add_descriptor(&m_rOther);
    m_rRegistry.add_descriptor(&m_rNotAnEffect);
    RecordingEffectC::s_pLog = &m_rLog;
  }
  // Clears the pointer so effects outliving the registry log nothing instead of writing to a freed
  // vector.
  ~RecordingRegistryC() { RecordingEffectC::s_pLog = nullptr; }
  // Copying is deleted because the static log pointer targets this object's own m_rLog.
  RecordingRegistryC(const RecordingRegistryC&) = delete;
  RecordingRegistryC& operator=(const RecordingRegistryC&) = delete;

  ClassRegistryC* get() { return &m_rRegistry; }
  std::vector<DrawRecordC>& log() { return m_rLog; }

 private:
  PluginClass::SimpleClassDescC<RecordingEffectC> m_rRecorder;
  PluginClass::SimpleClassDescC<OtherRecordingEffectC> m_rOther;
  PluginClass::SimpleClassDescC<NotAnEffectC> m_rNotAnEffect;
  ClassRegistryC m_rRegistry;
  std::vector<DrawRecordC> m_rLog;
};
