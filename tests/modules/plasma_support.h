/*
 * Loads the plasma module through PluginModuleC in the fixture's SetUp and offers helpers that
 * reach an effect's parameters by group number and index within the group. plasma_param looks the
 * group up, casts the parameter to the requested type and records a non-fatal failure naming the
 * group when either step fails, returning null. The set helpers write at time 0 and the get
 * helpers read at a chosen time, both through that lookup. make_plasma hands out effects whose
 * deleter releases them, so tests hold them like any unique_ptr.
 */
#pragma once
// The plasma module loaded from where the build put it, and short ways to
// reach its parameters by group and editor index.
#include <gtest/gtest.h>

#include <memory>

#include "param/float_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/class_desc.h"
#include "plugin/plugin_module.h"
#include "timeline/device_list.h"
#include "timeline/effect.h"

inline const ClassKeyC PLASMA_ID{0, 101};

using EffectPtrC = std::unique_ptr<EffectC, void (*)(EffectC*)>;

// Used only to label failure messages; any group outside 0 to 4 prints "?" rather than indexing
// past the table.
inline const char* names_of(int group) {
  static const char* const names[] = {"Transform", "Attributes", "Ripple", "Warp", "Rotation"};
  return group >= 0 && group < 5 ? names[group] : "?";
}

template <typename ParamT>
ParamT* plasma_param(EffectC* effect, int group, int index) {
  ParamGroupC* g = effect->get_param_group(group);
  // A missing group, a missing index and a parameter of another type all end as null, so the
  // single check below covers each of them.
  auto* p = g ? dynamic_cast<ParamT*>(g->get_param(index)) : nullptr;
  // EXPECT, not ASSERT, because gtest's fatal assertions only work in functions returning void;
  // the test goes on and the caller dereferences whatever came back.
  EXPECT_NE(p, nullptr) << names_of(group) << " " << index;
  return p;
}

inline void set_vec2(EffectC* effect, int group, int index, const Vec2C& value) {
  plasma_param<Vec2ParamC>(effect, group, index)->set_value(0, &value);
}
// The time argument defaults to 0, where the set helpers write.
inline Vec2C get_vec2(EffectC* effect, int group, int index, int32_t t = 0) {
  Vec2C value;
  plasma_param<Vec2ParamC>(effect, group, index)->get_value(t, &value);
  return value;
}
inline void set_float(EffectC* effect, int group, int index, float value) {
  plasma_param<FloatParamC>(effect, group, index)->set_value(0, &value);
}
inline float get_float(EffectC* effect, int group, int index, int32_t t = 0) {
  float value = 0;
  plasma_param<FloatParamC>(effect, group, index)->get_value(t, &value);
  return value;
}

class PlasmaModuleFixtureC : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path comes from the build; a fatal failure here only leaves SetUp, so derived fixtures
    // check HasFatalFailure before going on.
    ASSERT_TRUE(m_rModule.load_module(KALINDRO_PLASMA_MODULE));
    m_pDesc = m_rModule.query_class_desc(0);
    ASSERT_NE(m_pDesc, nullptr);
  }

  EffectPtrC make_plasma() {
    auto* plasma = dynamic_cast<EffectC*>(m_pDesc->make_object());
    EXPECT_NE(plasma, nullptr);
    // The deleter calls release instead of delete, so the effect is freed the module's own way.
    return EffectPtrC(plasma, [](EffectC* e) { e->release(); });
  }

  // Every distortion off: the image shows as it is.
  static void set_amounts_zero(EffectC* plasma) {
    set_float(plasma, 2, 0, 0);
    set_vec2(plasma, 3, 0, {0, 0});
    set_float(plasma, 4, 0, 0);
  }

  // The module outlives every object it made.
  PluginModuleC m_rModule;
  PluginClass::ClassDescC* m_pDesc = nullptr;
  // Handed to eval_and_draw where a test wants a device list holding no devices.
  DeviceListC m_rEmptyDevices;
};
