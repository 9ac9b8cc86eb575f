/*
 * Tests how an effect built from parameter groups handles undo recorders and copies of itself.
 * WatchedFileParamC records the recorder it sees inside set_file, so a test can tell whether the
 * effect's set_file_with_undo puts the effect's recorder in place for the call and the parameter's
 * own one back afterwards. OneGroupEffectC holds one list group whose only member is that file
 * parameter. The second test clones the effect both ways and checks that restore_from writes into
 * the existing group object rather than replacing it, and that releasing an undo copy leaves the
 * shared group intact.
 */
#include "param/grouped_effect.h"

#include <gtest/gtest.h>

#include "param/file_param.h"
#include "param/param_group.h"
#include "param_test_support.h"
#include "support/recording_undo.h"

namespace {

// Remembers which recorder it held while its file was being set.
class WatchedFileParamC : public FileParamC {
 public:
  explicit WatchedFileParamC(ParamGroupC* parent)
      : FileParamC(parent, "Image", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 0, 8, true) {}
  // Captures get_undo() before delegating, because by the time the base call returns the recorder
  // may already be back to the parameter's own.
  void set_file(int32_t time, FileHandleC* file) override {
    m_pUndoDuringSet = get_undo();
    FileParamC::set_file(time, file);
  }
  // Stays null unless set_file runs through this override.
  UndoC* m_pUndoDuringSet = nullptr;
};

class OneGroupEffectC : public GroupedEffectC {
 public:
  OneGroupEffectC() {
    // The group's only member is the file parameter, so get_param(0) on this group is m_pImage.
    auto* group = new ParamListGroupC(this, "Attributes", 0);
    m_pImage = new WatchedFileParamC(group);
    group->add_param(m_pImage);
    add_group(group, 0x2000);
  }
  OneGroupEffectC* create() const override { return new OneGroupEffectC(); }
  ClassKeyC get_class_id() const override { return {0x7e57e44e, 9}; }
  const char* get_class_name() const override { return "One Group"; }
  // Goes through the base helper so the recorder lending under test actually runs; the parameter
  // is reached by the stored pointer.
  void set_default_file(int32_t time, FileHandleC* file) override { set_file_with_undo(m_pImage, time, file); }
  // The remaining overrides are inert; these tests never draw, hit-test or evaluate.
  ParameterC* get_default_param(int) override { return nullptr; }
  bool hit_test(const Vec2C&) override { return false; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t, DeviceListC*, TimeBaseC*) override {}
  Rect2C get_bounding_box() const override { return {}; }
  const void* get_transform() const override { return nullptr; }

  WatchedFileParamC* m_pImage;
};

// The effect's recorder is only lent: a recorder the parameter had of its
// own is back in place afterwards.
TEST(GroupedEffect, SettingAFileLendsTheEffectsRecorder) {
  OneGroupEffectC effect;
  RecordingUndoC effect_undo, param_undo;
  // Separate recorders on the effect and the parameter let the test tell which one was active
  // during set_file.
  effect.set_undo_quiet(&effect_undo);
  effect.m_pImage->set_undo_quiet(&param_undo);
  TestFileC image;
  FileHandleC picture;
  picture.set_importable(&image);

  effect.set_default_file(0, &picture);
  EXPECT_EQ(effect.m_pImage->m_pUndoDuringSet, &effect_undo);
  EXPECT_EQ(effect.m_pImage->get_undo(), &param_undo);
  EXPECT_EQ(effect.m_pImage->get_file_at(0), &picture);
}

// Restoring an ordinary effect copies into the groups it has; an undo copy
// shares its source's groups and leaves them alone when released.
TEST(GroupedEffect, RestoringCopiesIntoAnOrdinaryEffectAndSharesIntoAnUndoCopy) {
  OneGroupEffectC effect;
  ParamGroupC* const group = effect.get_param_group(0);
  TestFileC image;
  FileHandleC picture;
  picture.set_importable(&image);

  // The undo copy holds the very same group pointer as the source, so its later release must not
  // free that group.
  auto* snapshot = static_cast<OneGroupEffectC*>(effect.clone_for_undo());
  EXPECT_EQ(snapshot->get_param_group(0), group);
  auto* changed = static_cast<OneGroupEffectC*>(effect.clone());
  ASSERT_NE(changed->get_param_group(0), group);
  static_cast<FileParamC*>(changed->get_param_group(0)->get_param(0))->set_file(0, &picture);

  // Copies into the existing group: the pointer stays the same and the file set on the clone shows
  // up in it.
  effect.restore_from(changed);
  EXPECT_EQ(effect.get_param_group(0), group);
  EXPECT_EQ(static_cast<FileParamC*>(group->get_param(0))->get_file_at(0), &picture);
  changed->release();
  snapshot->release();
  EXPECT_EQ(static_cast<FileParamC*>(effect.get_param_group(0)->get_param(0))->get_file_at(0), &picture);
}

}  // namespace
