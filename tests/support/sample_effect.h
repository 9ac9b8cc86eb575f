/*
 * The seven parameters are split between a transform group at index 0 and an attributes group at
 * index 1, and get_param_group hands them out by that index. save writes three version-1 chunks in
 * a fixed order: the effect base, then the transform group, then the attributes group. load
 * dispatches on the same ids, so a round trip restores both the base state and every parameter.
 * set_default_file and get_default_param route callers to the file, position and angle parameters.
 * Each draw adds the evaluated values to m_f32Checksum, which gives a test one number to compare
 * after playing a timeline.
 */
#pragma once
// An effect with one parameter of every type in two groups, for project,
// tool and benchmark tests. Drawing evaluates every parameter at the local
// time, as a real effect does each frame, and draws nothing.
#include "io/chunk_loop.h"
#include "io/chunk_writer.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/text_param.h"
#include "param/vector_param.h"
#include "plugin/class_desc.h"
#include "plugin/imported_file.h"
#include "timeline/effect.h"

inline const ClassKeyC SAMPLE_EFFECT_ID{0x5a3b1e00, 7};

class SampleEffectC : public EffectC {
 public:
  SampleEffectC()
      : m_rTransform(this, "Transform", 0),
        m_rAttributes(this, "Attributes", 1),
        m_pPosition(new Vec2ParamC(&m_rTransform, "Position", {0, 0}, 0, 0, true, {0, 0}, {0, 0})),
        m_pAngle(new FloatParamC(&m_rTransform, "Angle", 0.0f, 1, 0, true, 0, 0, 1)),
        m_pPivot(new Vec3ParamC(&m_rTransform, "Pivot", {0, 0, 0}, 2, 0, true, {0, 0, 0}, {0, 0, 0})),
        m_pMode(new IntParamC(&m_rAttributes, "Mode", 0, 0, 0, true, 0, 2, 1)),
        m_pColor(new ColorParamC(&m_rAttributes, "Color", {1, 1, 1, 1}, 1, 0, true)),
        m_pText(new TextParamC(&m_rAttributes, "Caption", "hello", 2, 0)),
        m_pFile(new FileParamC(&m_rAttributes, "Image", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 3, 0, true)) {
    m_rTransform.add_param(m_pPosition);
    m_rTransform.add_param(m_pAngle);
    m_rTransform.add_param(m_pPivot);
    m_rAttributes.add_param(m_pMode);
    m_rAttributes.add_param(m_pColor);
    m_rAttributes.add_param(m_pText);
    m_rAttributes.add_param(m_pFile);
    // These label the mode values 0, 1 and 2.
    m_pMode->set_label(0, "Fill");
    m_pMode->set_label(1, "Lines");
    m_pMode->set_label(2, "Points");
  }

  SampleEffectC* create() const override { return new SampleEffectC(); }
  uint32_t save(ChunkWriterC* w) override {
    w->begin_chunk(EFFECT_BASE_CHUNK, 1);
    EffectC::save(w);
    w->end_chunk();
    w->begin_chunk(0x2000, 1);
    m_rTransform.save(w);
    w->end_chunk();
    w->begin_chunk(0x3000, 1);
    m_rAttributes.save(w);
    // The result is the status of closing the last chunk.
    return w->end_chunk();
  }
  uint32_t load(ChunkReaderC* r) override {
    // Each entry pairs a chunk id and its accepted versions with the loader for that part,
    // matching the three chunks that save writes.
    return read_chunks(r, {
                              {EFFECT_BASE_CHUNK, {1}, [&](uint32_t) { return EffectC::load(r); }},
                              {0x2000, {1}, [&](uint32_t) { return m_rTransform.load(r); }},
                              {0x3000, {1}, [&](uint32_t) { return m_rAttributes.load(r); }},
                          });
  }
  int get_param_group_count() const override { return 2; }
  ParamGroupC* get_param_group(int index) const override {
    return index == 0 ? const_cast<ParamListGroupC*>(&m_rTransform)
                      : index == 1 ? const_cast<ParamListGroupC*>(&m_rAttributes) : nullptr;
  }
  ClassKeyC get_class_id() const override { return SAMPLE_EFFECT_ID; }
  const char* get_class_name() const override { return "Sample"; }
  // A file given to the effect is keyed into the Image parameter at the given time.
  void set_default_file(int32_t time, FileHandleC* file) override { m_pFile->set_file(time, file); }
  ParameterC* get_default_param(int role) override {
    // The position and rotation roles lead to the transform parameters; any other role gets null.
    if (role == DEFAULT_PARAM_POSITION) return m_pPosition;
    if (role == DEFAULT_PARAM_ROTATION) return m_pAngle;
    return nullptr;
  }
  bool hit_test(const Vec2C&) override { return false; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t t, DeviceListC*, TimeBaseC*) override {
    Vec2C position;
    Vec3C pivot;
    RgbaColorC color;
    float angle = 0;
    int32_t mode = 0;
    FileHandleC* file = nullptr;
    int32_t file_time = 0;
    m_pPosition->get_value(t, &position);
    m_pAngle->get_value(t, &angle);
    m_pPivot->get_value(t, &pivot);
    m_pMode->get_value(t, &mode);
    m_pColor->get_value(t, &color);
    m_pFile->get_file(t, &file, &file_time);
    // Only some values enter the sum: pivot z and colour red count, but pivot x and y do not, the
    // caption is never evaluated, and only the file's time is used, not the handle. For example,
    // at t = 0 with position (1, 2), angle 0, pivot z 0, mode 1, red 1 and file time 0, the sum
    // grows by 5.
    m_f32Checksum += position.x + position.y + angle + pivot.z + static_cast<float>(mode) + color.r +
                     static_cast<float>(file_time);
  }
  Rect2C get_bounding_box() const override { return {}; }
  const void* get_transform() const override { return this; }

  ParamListGroupC m_rTransform;
  ParamListGroupC m_rAttributes;
  Vec2ParamC* m_pPosition;
  FloatParamC* m_pAngle;
  Vec3ParamC* m_pPivot;
  IntParamC* m_pMode;
  ColorParamC* m_pColor;
  TextParamC* m_pText;
  FileParamC* m_pFile;
  float m_f32Checksum = 0;
};

// This registers the effect as an effect-kind class in FAMILY_EFFECT under SAMPLE_EFFECT_ID; the
// descriptor below creates SampleEffectC instances from it.
inline const PluginClass::ClassInfoC SAMPLE_EFFECT_INFO = {
    "Sample", "Sample effect", PluginClass::CLASS_KIND_EFFECT, SAMPLE_EFFECT_ID, FAMILY_EFFECT,
    "res://sample.html", nullptr, true};
inline PluginClass::SimpleClassDescC<SampleEffectC> g_rSampleEffectDesc{SAMPLE_EFFECT_INFO};
