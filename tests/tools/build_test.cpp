/*
 * Checks the description builder and the kalindro build and dump commands when the input is good.
 * EVERY_KIND, a description that uses every kind of setting, is built, and each value is read back
 * from the object tree. A build, a describe and a second build must save byte-identical projects.
 * Repeated parameter names are addressed with a "#N" suffix, and objects draw their random numbers
 * from their own production's generator. Run through the program, a module effect with pictures
 * round-trips to identical files, usage errors exit 2, and unreadable or broken descriptions exit
 * 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/trail_group.h"
#include "effects/ximage_effect.h"
#include "image/png_importer.h"
#include "image/jpeg_importer.h"
#include "math/crt_random.h"
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/time_key.h"
#include "timeline/timeline_layer.h"
#include "tools/authoring_support.h"
#include "tools/run_binary.h"

namespace {

// One description with every parameter type, every key option, nested and
// forward-referenced folders, markers out of order, and pictures through
// all four image importers.
const char* const EVERY_KIND = R"({
  "music": "ding.mp3",
  "composition": {"name": "Every Kind", "width": 800, "height": 600, "length": 65536,
                  "beats_per_minute": 140, "units_per_beat": 2, "time_param_a": 3, "time_param_b": 5,
                  "extra": 9, "background": [0.25, 0.5, 0.75, 1],
                  "markers": [{"time": 8192, "name": "b"}, {"time": 1024, "name": "a"}]},
  "files": [
    {"folder": "Pictures", "flags": "0x11"},
    {"file": "png/basn2c08.png", "parent": "Pictures",
     "settings": {"mipmap": "box", "transparency": "stencil", "stencil": [255, 0, 255], "gamma": 2.5,
                  "orientation": "file-order"}},
    {"folder": "Photos", "parent": "Pictures"},
    {"file": "jpeg/hopper.jpg", "parent": "Photos", "settings": {"transparency": "blend3", "mipmap": "pick"}},
    {"file": "jpeg/hopper.jpg", "id": "hopper2", "importer": "Importer for JPG and JPEG-2000 images",
     "parent": "Later", "flags": "0x20"},
    {"file": "png/basn6a08.png", "importer": "Importer for PNG images", "name": "C:\\demo\\alpha.png"},
    {"folder": "Later"}
  ],
  "layers": [
    {"name": "Top", "flags": "0x15",
     "time": {"offset": 512, "keys": [0, 16384, {"time": 20000, "flags": "0x02"}, 30000]},
     "effects": [
       {"class": "Sample", "name": "Every type", "flags": "0x25", "time": [0, 8192],
        "params": {
          "Transform": {
            "Position": {"keys": [{"time": 0, "value": [0, 0], "interpolation": "linear"},
                                  {"time": 100, "value": [10, -10], "interpolation": "linear"}],
                         "before": "loop", "after": "cycle"},
            "Angle": {"value": 45, "min": -360, "max": 360, "increment": 0.5, "spare": 7,
                      "keys": [{"time": 0, "value": 0},
                               {"time": 256, "value": 90, "tension": 0.5, "continuity": -0.25, "bias": 0.125},
                               {"time": 512, "value": 180, "interpolation": "hold", "ease_in": 0.5,
                                "ease_out": 0.25},
                               {"time": 768, "value": 270, "flags": "0x06"}]},
            "Pivot": [0.5, 0.25, -1]
          },
          "Attributes": {
            "Mode": {"labels": [[0, "Fill"], [1, "Lines"], [2, "Points"], [3, "Dots"]], "min": 0, "max": 3,
                     "value": "Dots", "keys": [{"time": 0, "value": 0}, {"time": 1000, "value": 2}]},
            "Color": [1, 0.5, 0.25, 0.75],
            "Caption": "every kind",
            "Image": {"value": "png/basn2c08.png", "frame_offset": 10, "speed": 0.5}
          }
        },
        "group_flags": {"Attributes": "0x41"}},
       {"class": "Sample", "name": "File keys",
        "params": {"Attributes": {
          "Image": {"keys": [{"time": 0, "value": "hopper2"},
                             {"time": 2048, "value": "C:\\demo\\alpha.png", "frame_offset": 5, "speed": 2},
                             {"time": 4096, "value": null}]},
          "Color": {"keys": [{"time": 0, "value": [0, 0, 0, 1]}, {"time": 100, "value": [1, 1, 1, 1]}]},
          "Mode": "Lines"}}}
     ]},
    {"name": "Empty"}
  ]
})";

// Gives each test a registry holding the sample classes and the built-in importers.
class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override { register_authoring_classes(m_rRegistry); }
  // Productions keep a pointer to this registry (rebuilt_bytes reads it back through
  // get_registry), so it has to outlive every production a test makes from it.
  ClassRegistryC m_rRegistry;
};

// Group and parameter indices follow the order the effect class declares them in. The cast is not
// checked, so T has to be the parameter's actual class.
template <typename T>
T* param_of(EffectC* effect, int group, int index) {
  return static_cast<T*>(effect->get_param_group(group)->get_param(index));
}

// Reads key `index` of the parameter's track as a float keyframe, which gives access to tension,
// continuity, bias and easing.
KeyframeC* float_key(ParameterC* param, int index) {
  return static_cast<KeyframeC*>(param->get_track()->get_key(index));
}

TEST_F(BuildTest, EveryKindOfSettingLandsInTheObjectTree) {
  ProductionC p(&m_rRegistry);
  // An empty answer means the whole description was built.
  ASSERT_EQ(build_text(EVERY_KIND, p), "");

  EXPECT_EQ(p.get_music_file(), "ding.mp3");
  // EVERY_KIND names no "devices", yet the built project holds one OpenGL device driver.
  ASSERT_EQ(p.get_device_list()->get_count(), 1);
  EXPECT_EQ(p.get_device_list()->get_driver(0)->get_class_id(), OPENGL_DEVICE_CLASS_ID);

  const CompositionC* c = p.get_composition();
  EXPECT_STREQ(c->get_name(), "Every Kind");
  EXPECT_EQ(c->get_width(), 800);
  EXPECT_EQ(c->get_height(), 600);
  EXPECT_EQ(c->get_length(), 65536);
  EXPECT_EQ(c->get_beats_per_minute(), 140);
  EXPECT_EQ(c->get_units_per_beat(), 2);
  EXPECT_EQ(c->get_time_param_a(), 3);
  EXPECT_EQ(c->get_time_param_b(), 5);
  EXPECT_EQ(c->get_extra(), 9);
  // "background" [0.25, 0.5, 0.75, 1] is stored as the layout colour, so blue is 0.75.
  EXPECT_EQ(c->get_layout_color()->b, 0.75f);
  // The markers were listed as b at 8192 then a at 1024, but they are stored by time, so "a" comes
  // first.
  ASSERT_EQ(c->get_marker_count(), 2);
  EXPECT_EQ(c->get_marker(0)->m_sName, "a");
  EXPECT_EQ(c->get_marker(1)->m_i32Time, 8192);

  // Files: classes, stored names, parents (entry indices) and settings.
  const ImportListC* files = p.get_file_list();
  // The seven entries keep the order they were listed in, and the parent numbers below are these
  // entry indices.
  ASSERT_EQ(files->get_handle_count(), 7);
  // Folders come out with bit 0x1 set even when no flags were given ("Photos", "Later"). "Later"
  // is listed last but named as a parent earlier, so hopper2's parent resolves forward to entry 6.
  // A .png with no importer named gets the class that the errors table calls "based on glPNG"
  // (…b31); naming "Importer for PNG images" gives …b32. The "name" key replaces the stored file
  // name.
  struct {
    int m_i32Parent;
    uint32_t m_ui32Flags;
    ClassKeyC m_rClass;  // null for folders
    const char* m_sName;
  } const expected[] = {
      {-1, 0x11, {}, "Pictures"},
      {0, 0, {0x12c4aa04, 0xea423b31}, "png/basn2c08.png"},
      {0, 0x1, {}, "Photos"},
      {2, 0, {0x12c4aa06, 0xea423b32}, "jpeg/hopper.jpg"},
      {6, 0x20, {0x12c4aa04, 0xea423b33}, "jpeg/hopper.jpg"},
      {-1, 0, {0x12c4aa04, 0xea423b32}, "C:\\demo\\alpha.png"},
      {-1, 0x1, {}, "Later"},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const FileHandleC* h = files->get_handle(i);
    EXPECT_EQ(h->get_parent(), expected[i].m_i32Parent);
    EXPECT_EQ(h->get_flags(), expected[i].m_ui32Flags);
    // Folders carry no importable class, so they are checked by name alone, and files by their
    // importer class and stored name.
    if (expected[i].m_rClass.is_null()) {
      EXPECT_TRUE(h->is_folder());
      EXPECT_STREQ(h->get_name(), expected[i].m_sName);
    } else {
      ASSERT_NE(h->get_importable(), nullptr);
      EXPECT_EQ(h->get_importable()->get_class_id(), expected[i].m_rClass);
      EXPECT_STREQ(h->get_importable()->get_file_name(), expected[i].m_sName);
    }
  }
  // The cast confirms that the default PNG importer took the file and read it, and that each
  // setting given as text ("box", "stencil", "file-order") was turned into its mode.
  const auto* png = dynamic_cast<GlPngImportableC*>(files->get_handle(1)->get_importable());
  ASSERT_NE(png, nullptr);
  EXPECT_TRUE(png->is_loaded());
  EXPECT_EQ(png->get_settings().m_i32MipmapMode, MIPMAP_BOX);
  EXPECT_EQ(png->get_settings().m_i32TransparencyMode, TRANSPARENCY_STENCIL);
  EXPECT_EQ(png->get_settings().m_ui8StencilRed, 255);
  EXPECT_EQ(png->get_settings().m_ui8StencilGreen, 0);
  EXPECT_EQ(png->get_settings().m_dGamma, 2.5);
  EXPECT_EQ(png->get_settings().m_i32Orientation, ORIENTATION_FILE_ORDER);
  // "blend3" is stored as transparency mode 3. The width of 128 comes from reading the picture
  // itself.
  const auto* jpg = dynamic_cast<JpgImportableC*>(files->get_handle(3)->get_importable());
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(jpg->get_settings().m_i32TransparencyMode, 3);
  EXPECT_EQ(jpg->get_settings().m_i32MipmapMode, MIPMAP_PICK);
  EXPECT_EQ(jpg->get_width(), 128.0f);

  // Layers and their segments.
  ASSERT_EQ(c->get_layer_count(), 2);
  TimelineLayerC* top = c->get_layer(0);
  EXPECT_STREQ(top->get_name(), "Top");
  EXPECT_EQ(top->get_layer_flags(), 0x15u);
  // The layer's keys 0, 16384, 20000 and 30000 are shifted by the offset 512. The first pair makes
  // the layer active from 512 up to, but not including, 512 + 16384.
  const ActiveSpanC* span = top->get_time_segment();
  EXPECT_EQ(span->get_offset(), 512);
  ASSERT_EQ(span->get_key_count(), 4);
  EXPECT_EQ(span->get_key(2)->get_time(), 20000);
  EXPECT_EQ(span->get_key(2)->get_key_flags(), 0x02);
  EXPECT_TRUE(span->is_active(512 + 16383));
  EXPECT_FALSE(span->is_active(512 + 16384));
  // A layer given only a name has no effects and no time keys.
  EXPECT_EQ(c->get_layer(1)->get_effect_count(), 0);
  EXPECT_EQ(c->get_layer(1)->get_time_segment()->get_key_count(), 0);

  // The first listed effect is the topmost.
  ASSERT_EQ(top->get_effect_count(), 2);
  EffectC* every = top->get_effect(0);
  EXPECT_STREQ(every->get_name(), "Every type");
  EXPECT_EQ(every->get_effect_flags(), 0x25u);
  // The effect's own segment [0, 8192] is still active at its last tick, 8191.
  EXPECT_TRUE(every->get_time_segment()->is_active(8191));
  // Transform, which group_flags does not mention, keeps 0x40, while Attributes takes the 0x41 it
  // was given.
  EXPECT_EQ(every->get_param_group(0)->get_flags(), 0x40u);
  EXPECT_EQ(every->get_param_group(1)->get_flags(), 0x41u);

  // Linear keys (0, (0, 0)) and (100, (10, -10)); loop before, cycle after.
  auto* position = param_of<Vec2ParamC>(every, 0, 0);
  // Giving keys marks the parameter as animated as well as animatable.
  EXPECT_EQ(position->get_flags(), PARAM_BASE | PARAM_ANIMATABLE | PARAM_ANIMATED);
  EXPECT_EQ(position->get_track()->get_before_mode(), RANGE_LOOP);
  EXPECT_EQ(position->get_track()->get_after_mode(), RANGE_CYCLE);
  Vec2C at;
  // Linear from (0, 0) at tick 0 to (10, -10) at tick 100: a quarter of the way, at tick 25, gives
  // (2.5, -2.5).
  position->get_value(25, &at);
  EXPECT_FLOAT_EQ(at.x, 2.5f);
  EXPECT_FLOAT_EQ(at.y, -2.5f);
  position->get_value(-25, &at);  // looped into the range: 75
  EXPECT_FLOAT_EQ(at.x, 7.5f);

  // Giving min and max makes the parameter clamp its values.
  auto* angle = param_of<FloatParamC>(every, 0, 1);
  EXPECT_TRUE(angle->is_clamped());
  EXPECT_EQ(angle->get_min(), -360.0f);
  EXPECT_EQ(angle->get_increment(), 0.5f);
  EXPECT_EQ(angle->get_spare(), 7);
  ASSERT_EQ(angle->get_track()->get_key_count(), 4);
  // A key with neither "interpolation" nor "flags" comes out smooth. The last key's raw "flags"
  // are checked against the named bits.
  EXPECT_EQ(float_key(angle, 0)->get_key_flags(), KEY_SMOOTH);
  EXPECT_EQ(float_key(angle, 1)->get_tension(), 0.5f);
  EXPECT_EQ(float_key(angle, 1)->get_continuity(), -0.25f);
  EXPECT_EQ(float_key(angle, 1)->get_bias(), 0.125f);
  EXPECT_EQ(float_key(angle, 2)->get_key_flags(), KEY_HOLD);
  EXPECT_EQ(float_key(angle, 2)->get_ease_in(), 0.5f);
  EXPECT_EQ(float_key(angle, 2)->get_ease_out(), 0.25f);
  EXPECT_EQ(float_key(angle, 3)->get_key_flags(), KEY_LINEAR | KEY_SMOOTH);
  float angle_at = 0;
  // The hold key at 512 keeps 180 until the next key at 768, so tick 600 reads 180 rather than a
  // blend toward 270.
  angle->get_value(600, &angle_at);  // the hold key at 512 holds 180
  EXPECT_EQ(angle_at, 180.0f);
  // Clearing the animated flag makes get_value answer the static "value" 45. This changes the
  // built tree, so it comes after every animated check.
  angle->remove_flags(PARAM_ANIMATED);
  angle->get_value(600, &angle_at);  // the static value
  EXPECT_EQ(angle_at, 45.0f);

  Vec3C pivot;
  param_of<Vec3ParamC>(every, 0, 2)->get_value(0, &pivot);
  EXPECT_EQ(pivot.z, -1.0f);

  // Labels replaced (four now), the range widened, "Dots" the static value;
  // an int track holds its keys.
  auto* mode = param_of<IntParamC>(every, 1, 0);
  // The given labels replace the class's three labels, and "max": 3 widens the range so that
  // "Dots" (3) fits.
  EXPECT_EQ(mode->get_label_count(), 4);
  EXPECT_STREQ(mode->get_label_name(3), "Dots");
  EXPECT_EQ(mode->get_max(), 3);
  int32_t mode_at = -1;
  // The int keys 0 at tick 0 and 2 at tick 1000 still give 0 at tick 999; 2 appears only at tick
  // 1000.
  mode->get_value(999, &mode_at);
  EXPECT_EQ(mode_at, 0);
  mode->get_value(1000, &mode_at);
  EXPECT_EQ(mode_at, 2);
  mode->remove_flags(PARAM_ANIMATED);
  mode->get_value(0, &mode_at);
  // With the track switched off, the static value is the label "Dots", stored as 3.
  EXPECT_EQ(mode_at, 3);

  RgbaColorC color;
  param_of<ColorParamC>(every, 1, 1)->get_value(0, &color);
  EXPECT_EQ(color.g, 0.5f);
  EXPECT_EQ(color.a, 0.75f);
  // With no buffer given (nullptr, 0), the text parameter answers its stored text directly.
  EXPECT_STREQ(param_of<TextParamC>(every, 1, 2)->get_value(0, nullptr, 0), "every kind");

  // Static file with offset 10 and speed 0.5: time 31 is file time 20.
  auto* image = param_of<FileParamC>(every, 1, 3);
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  // The file time is (time - key time + offset) * speed, with the fraction dropped: (31 - 0 + 10)
  // * 0.5 = 20.5, read as 20.
  image->get_file(31, &file, &file_time);
  EXPECT_EQ(file, files->get_handle(1));
  EXPECT_EQ(file_time, 20);

  // File keys: the alpha PNG from 2048 with offset 5 and speed 2, none from 4096.
  EffectC* keyed = top->get_effect(1);
  auto* keyed_image = param_of<FileParamC>(keyed, 1, 3);
  // At tick 1000 the first key's "hopper2" holds; that id was given to entry 4.
  keyed_image->get_file(1000, &file, &file_time);
  EXPECT_EQ(file, files->get_handle(4));
  keyed_image->get_file(3000, &file, &file_time);
  // From 2048 on, the value "C:\\demo\\alpha.png" resolves through the stored name to entry 5, so
  // tick 3000 gives file time (3000 - 2048 + 5) * 2 = 1914.
  EXPECT_EQ(file, files->get_handle(5));
  EXPECT_EQ(file_time, (3000 - 2048 + 5) * 2);
  // A null value in the key at 4096 means no file from then on.
  keyed_image->get_file(5000, &file, &file_time);
  EXPECT_EQ(file, nullptr);
  // Two smooth keys without tension follow the straight line.
  param_of<ColorParamC>(keyed, 1, 1)->get_value(50, &color);
  // Two smooth keys with no tension give the midpoint at tick 50: red halfway between 0 and 1 is
  // 0.5, and alpha stays 1.
  EXPECT_FLOAT_EQ(color.r, 0.5f);
  EXPECT_FLOAT_EQ(color.a, 1.0f);
  // The label "Lines" resolves to 1 against the class's own labels, since this effect gives none.
  param_of<IntParamC>(keyed, 1, 0)->get_value(0, &mode_at);
  EXPECT_EQ(mode_at, 1);
}

TEST_F(BuildTest, BuildDumpBuildGivesTheSameBytes) {
  ProductionC p(&m_rRegistry);
  ASSERT_EQ(build_text(EVERY_KIND, p), "");
  TempDirC dir;
  JsonT description;
  // The rebuilt project must save exactly the same bytes as the one built from EVERY_KIND.
  EXPECT_EQ(rebuilt_bytes(p, dir, &description), saved_bytes(p));
  // The stored pictures went to the files folder under their own names, the
  // second copy of a name with its entry index in front.
  for (const char* name : {"basn2c08.png", "hopper.jpg", "4_hopper.jpg", "alpha.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "files" / name)) << name;
  // The stored picture is written out unchanged, byte for byte the same as the test data file.
  EXPECT_EQ(read_file_bytes((dir.path() / "files" / "basn2c08.png").string()),
            read_file_bytes((test_data_dir() / "png" / "basn2c08.png").string()));
  // The stored name survives the description, so a rebuild restores it.
  EXPECT_EQ(description["files"][5]["name"], "C:\\demo\\alpha.png");
  // Entry 4 repeats entry 2's file name, so the description gives it an id of its own,
  // "jpeg/hopper.jpg #2", for references to use.
  EXPECT_EQ(description["files"][4]["id"], "jpeg/hopper.jpg #2");
}

// The motion-trail group repeats its section parameters' names: the second
// and later of one name are addressed as "NAME#2", "NAME#3", ...
TEST_F(BuildTest, RepeatedParameterNamesAreNumbered) {
  ProductionC p(&m_rRegistry);
  // The parameter names start with two spaces and are used as they stand. "  Start Angle" is set
  // but not read back below.
  ASSERT_EQ(build_text(R"({"layers": [{"name": "L", "effects": [{"class": "X-Image", "params": {"Blur": {
                            "  Frames": 3, "  Frames#2": 4, "  Frames#6": 5, "  Start Angle": -90}}}]}]})",
                       p),
            "");
  EffectC* effect = p.get_composition()->get_layer(0)->get_effect(0);
  // Group 4 is the one the description addresses as "Blur".
  ParamGroupC* trail = effect->get_param_group(4);
  const struct {
    int m_i32Index;  // in the group
    int32_t m_i32Value;
  } frames[] = {{2, 3}, {8, 4}, {15, 2}, {36, 5}};
  for (const auto& f : frames) {
    int32_t value = 0;
    static_cast<IntParamC*>(trail->get_param(f.m_i32Index))->get_value(0, &value);
    EXPECT_EQ(value, f.m_i32Value) << f.m_i32Index;
  }
  TempDirC dir;
  JsonT description;
  // Describing the project writes the numbered names back, and building from them again gives the
  // same bytes.
  EXPECT_EQ(rebuilt_bytes(p, dir, &description), saved_bytes(p));
  const JsonT& written = description["layers"][0]["effects"][0]["params"]["Blur"];
  EXPECT_EQ(written["  Frames#2"], 4);
  EXPECT_EQ(written["  Frames#6"], 5);

  ProductionC wrong(&m_rRegistry);
  const std::string error = build_text(
      R"({"layers": [{"effects": [{"class": "X-Image", "params": {"Blur": {"  Frames#7": 1}}}]}]})", wrong);
  // A number past the last repeat is refused, and the message lists the names the group has, "
  // Frames#6" among them.
  EXPECT_NE(error.find("/layers/0/effects/0/params/Blur/  Frames#7: group \"Blur\" has no parameter"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("  Frames#6"), std::string::npos) << error;
}

// Through the built programs: the blur module's effect, authored with
// --modules, and two pictures; build -> dump -> build gives identical files.
// What objects draw as they are made (the trail group's number) comes from
// their production's own generator, whatever was drawn on the thread before:
// a second build draws the same numbers, and so does a load of the first.
TEST_F(BuildTest, ObjectsMadeDrawFromTheirProductionsGenerator) {
  const char* text = R"({"layers": [{"effects": [{"class": "X-Image"}, {"class": "X-Image"}]}]})";
  // Collects each X-Image effect's trail-group birth number in layer order.
  auto births = [](ProductionC& production) {
    std::vector<int> numbers;
    const TimelineLayerC* layer = production.get_composition()->get_layer(0);
    for (int i = 0; i < layer->get_effect_count(); ++i)
      numbers.push_back(static_cast<XImageEffectC*>(layer->get_effect(i))->get_trail_group()->get_birth_random());
    return numbers;
  };
  ProductionC first(&m_rRegistry);
  ASSERT_EQ(build_text(text, first), "");
  // Reseeding and drawing from the thread's C runtime generator between the two builds must not
  // change what the second build draws.
  crt_srand(5);
  crt_rand();
  ProductionC second(&m_rRegistry);
  ASSERT_EQ(build_text(text, second), "");
  const std::vector<uint8_t> bytes = saved_bytes(first);
  ProductionC loaded(&m_rRegistry);
  ASSERT_EQ(loaded.load_from_memory(bytes.data(), bytes.size()), 0u);
  // A production built from scratch starts from a fixed state, so two effects always draw these
  // two numbers, and a second build draws the same ones.
  EXPECT_EQ(births(first), (std::vector<int>{41, 18467}));
  EXPECT_EQ(births(second), births(first));
  // A layer's effects are stored, and so made again, last index first.
  EXPECT_EQ(births(loaded), (std::vector<int>{18467, 41}));
}

TEST(BuildCommand, TheProgramsRoundTripAModuleEffectAndPictures) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  // The pictures are copied next to the description, so its relative names resolve in the
  // temporary folder.
  std::filesystem::copy_file(test_data_dir() / "png" / "basn3p08.png", dir.path() / "palette.png");
  std::filesystem::copy_file(test_data_dir() / "jpeg" / "testorig.jpg", dir.path() / "photo.jpg");
  const std::string text = R"({
    "composition": {"length": 8192, "markers": [{"time": 2048, "name": "blur in"}]},
    "files": [{"folder": "Art"}, {"file": "palette.png", "parent": "Art"}, {"file": "photo.jpg"}],
    "layers": [{"time": [0, 8192], "effects": [
      {"class": "Blur", "name": "Soft", "time": [0, 4096],
       "params": {"Attributes": {"Direction": "Vertical",
                                 "Size": {"keys": [{"time": 0, "value": 0}, {"time": 4096, "value": 8}]}},
                  "Transform": {"Position": [320, 240]}}}]}]
  })";
  const std::string description = dir.write("demo.json", std::vector<uint8_t>(text.begin(), text.end()));
  // --modules loads the class for "Blur" from the module folder; without it the build fails, as
  // checked at the end.
  const RunResultC built = run_binary(bin, {"build", description, "-o", "first.dmo", "--modules", KALINDRO_MODULE_DIR},
                                      dir.path().string());
  ASSERT_EQ(built.m_i32ExitCode, 0) << built.m_sOutput;
  // The folder "Art" counts as one of the three files.
  EXPECT_NE(built.m_sOutput.find("wrote first.dmo: 3 files, 1 layers, 1 effects"), std::string::npos);

  // Dumping to out/again.json puts the stored pictures into out/again_files, a folder named after
  // the description.
  const RunResultC dumped = run_binary(
      bin, {"dump", "--json", "first.dmo", "-o", "out/again.json", "--modules", KALINDRO_MODULE_DIR},
      dir.path().string());
  ASSERT_EQ(dumped.m_i32ExitCode, 0) << dumped.m_sOutput;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "again_files" / "photo.jpg"));

  const RunResultC rebuilt = run_binary(
      bin, {"build", "out/again.json", "-o", "second.dmo", "--modules", KALINDRO_MODULE_DIR}, dir.path().string());
  ASSERT_EQ(rebuilt.m_i32ExitCode, 0) << rebuilt.m_sOutput;
  const std::vector<uint8_t> first = read_file_bytes(dir.file("first.dmo"));
  // A size floor keeps two empty or truncated outputs from passing the equality below.
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(read_file_bytes(dir.file("second.dmo")), first);

  // Without the module the effect class is unknown.
  const RunResultC missing = run_binary(bin, {"build", description, "-o", "x.dmo"}, dir.path().string());
  EXPECT_EQ(missing.m_i32ExitCode, 1);
  EXPECT_NE(missing.m_sOutput.find("demo.json: /layers/0/effects/0/class: unknown effect class \"Blur\""),
            std::string::npos)
      << missing.m_sOutput;
}

TEST(BuildCommand, UsageAndUnreadableDescriptions) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  // No description, no -o and an unknown option are usage errors, which exit 2.
  EXPECT_EQ(run_binary(bin, {"build"}, dir.path().string()).m_i32ExitCode, 2);
  EXPECT_EQ(run_binary(bin, {"build", "a.json"}, dir.path().string()).m_i32ExitCode, 2);
  EXPECT_EQ(run_binary(bin, {"build", "a.json", "-o", "a.dmo", "--colour", "x"}, dir.path().string()).m_i32ExitCode, 2);

  const RunResultC missing = run_binary(bin, {"build", "a.json", "-o", "a.dmo"}, dir.path().string());
  // A description that cannot be opened is a build failure, exit 1, not a usage error.
  EXPECT_EQ(missing.m_i32ExitCode, 1);
  EXPECT_NE(missing.m_sOutput.find("kalindro build: a.json: cannot open the description"), std::string::npos);

  const std::string broken = "{\n  \"music\": \"m.mp3\",\n  \"layers\": [,]\n}\n";
  dir.write("broken.json", std::vector<uint8_t>(broken.begin(), broken.end()));
  const RunResultC parse = run_binary(bin, {"build", "broken.json", "-o", "a.dmo"}, dir.path().string());
  EXPECT_EQ(parse.m_i32ExitCode, 1);
  EXPECT_NE(parse.m_sOutput.find("kalindro build: broken.json: not valid JSON: "), std::string::npos);
  EXPECT_NE(parse.m_sOutput.find("line 3, column 14"), std::string::npos) << parse.m_sOutput;
  // A description that does not parse leaves no project file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.dmo"));
}

}  // namespace
