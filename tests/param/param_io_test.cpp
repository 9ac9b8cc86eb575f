// Saving and loading of every parameter type.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "param/color_param.h"
#include "param/file_index_map.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/text_param.h"
#include "param/vector_param.h"
#include "param_test_support.h"

namespace {

// One parameter of each type twice: as an effect would construct it, and
// with every saved field changed.
struct TypeCaseC {
  const char* m_sName;
  // Called twice per case: once for the parameter that gets changed and once for the one that is
  // loaded into, so both start from identical defaults.
  std::function<ParameterC*()> m_rConstruct;
  // Changes every saved field; the file handle is used only by the file case.
  std::function<void(ParameterC&, FileHandleC* file)> m_rChange;
};

// Marks the parameter animated and fills its own track with the given keys.
void add_keys(ParameterC& p, std::initializer_list<KeyDefC> keys) {
  p.add_flags(PARAM_ANIMATED);
  fill_track(*p.get_track(), keys);
}

// TruncatedPayloads below picks cases from this list by position: int 0, float 1, vector2 2,
// vector3 3, colour 4, text 5, file 6.
std::vector<TypeCaseC> type_cases() {
  return {
      {"int", [] { return new IntParamC(nullptr, "Mode", 0, 1, 2, true, 0, 0, 1); },
       [](ParameterC& p, FileHandleC*) {
         auto& i = static_cast<IntParamC&>(p);
         i.set_range(-1, 2);
         const int32_t v = 2;
         i.set_value(0, &v);
         i.set_increment(3);
         // Labels are added out of value order, one with a negative value, so the round trip has
         // to keep both.
         i.add_label(1, "Lines");
         i.add_label(-1, "whole image");
         add_keys(i, {{0, KEY_HOLD, {1}}, {512, KEY_HOLD | KEY_EDITOR_MARK, {2}}});
       }},
      {"float", [] { return new FloatParamC(nullptr, "Size", 1, 2, 1, true, 0, 0, 0.1f); },
       [](ParameterC& p, FileHandleC*) {
         auto& f = static_cast<FloatParamC&>(p);
         f.set_range(-2, 2);
         const float v = -1.5f;
         f.set_value(0, &v);
         f.set_increment(0.01f);
         add_keys(f, {{-30, KEY_SMOOTH, {0.5f}}, {70, KEY_LINEAR, {1}}, {90, KEY_SMOOTH, {-1}}});
         // Key index 1 is the one at time 70; an ease-in moves that field away from its default as
         // well.
         keyframe(*f.get_track(), 1)->set_ease_in(0.25f);
         // The track's after mode is one more field the saved bytes must carry.
         f.get_track()->set_after_mode(RANGE_CYCLE);
       }},
      {"vector2", [] { return new Vec2ParamC(nullptr, "Pos", Vec2C(), 3, 1, true, Vec2C(), Vec2C()); },
       [](ParameterC& p, FileHandleC*) {
         auto& v = static_cast<Vec2ParamC&>(p);
         v.set_range(Vec2C(-1, -1), Vec2C(1, 2));
         const Vec2C value(0.5f, 1.5f);
         v.set_value(0, &value);
         add_keys(v, {{0, KEY_SMOOTH, {1, 2}}, {10, KEY_SMOOTH, {3, 4}}});
       }},
      {"vector3", [] { return new Vec3ParamC(nullptr, "Rot", Vec3C(), 4, 1, true, Vec3C(), Vec3C()); },
       [](ParameterC& p, FileHandleC*) {
         auto& v = static_cast<Vec3ParamC&>(p);
         v.set_increment(0.5f);
         const Vec3C value(7, 8, 9);
         v.set_value(0, &value);
         add_keys(v, {{5, KEY_SMOOTH, {1, 2, 3}}});
       }},
      {"colour", [] { return new ColorParamC(nullptr, "Colour", RgbaColorC(1, 1, 1, 1), 5, 16, true); },
       [](ParameterC& p, FileHandleC*) {
         auto& c = static_cast<ColorParamC&>(p);
         const RgbaColorC value(0.25f, 0.5f, 0.75f, 1);
         c.set_value(0, &value);
         c.set_spare(24);
         add_keys(c, {{0, KEY_LINEAR, {0, 0, 0, 1}}, {100, KEY_SMOOTH, {1, 1, 1, 0}}});
       }},
      {"text", [] { return new TextParamC(nullptr, "Text", "default", 6, 0); },
       [](ParameterC& p, FileHandleC*) {
         static_cast<TextParamC&>(p).set_value(0, "Kalindro greets");
         // The spare value is saved in the base chunk, as FloatLayout shows with spare 9.
         p.set_spare(2);
       }},
      {"file", [] {
         return new FileParamC(nullptr, "Image", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 7, 0, true);
       },
       [](ParameterC& p, FileHandleC* file) {
         auto& f = static_cast<FileParamC&>(p);
         f.set_class_filter(ClassKeyC(0x11, 0x22));
         f.set_family_filter(ClassFamilyIdC(FAMILY_NONE));
         f.set_file(0, file);
         // Frame offset and speed are set at time 0; after the parameter is made animated, the
         // file and speed are set again at time 100.
         f.set_frame_offset(0, -12);
         f.set_speed(0, 1.5f);
         f.add_flags(PARAM_ANIMATED);
         f.set_file(100, file);
         f.set_speed(100, 3.0f);
       }},
  };
}

TEST(ParameterPersistence, EveryTypeRoundTripsByteForByte) {
  ImportListC list;
  list.add_folder("images", nullptr);
  // The test file is given the same key pair, 0x11 and 0x22, as the class filter that the file
  // case sets.
  FileHandleC* file = list.add_importable(new TestFileC({0x11, 0x22}), nullptr);
  // Maps a file handle to its position in the import list, so writers can store a file reference
  // as a number.
  ImportListIndexMapC map(&list);

  for (const TypeCaseC& c : type_cases()) {
    SCOPED_TRACE(c.m_sName);
    std::unique_ptr<ParameterC> changed(c.m_rConstruct());
    c.m_rChange(*changed, file);
    // The writer carries the index map, so the file case can write an index for its file.
    FileIndexWriterC<MemoryChunkWriterC> writer;
    writer.set_file_index_map(&map);
    const auto bytes = saved_bytes(*changed, &writer);

    std::unique_ptr<ParameterC> loaded(c.m_rConstruct());
    const auto defaults = saved_bytes(*loaded);
    // Each case must change the bytes, otherwise an equal round trip would prove nothing.
    EXPECT_NE(bytes, defaults);
    ChunkSourceC source(bytes);
    ASSERT_EQ(source.load(*loaded), STATUS_OK);
    // The folder added first takes index 0, so the file is index 1 and the list given here maps 1
    // to it.
    source.resolve({nullptr, file});
    FileIndexWriterC<MemoryChunkWriterC> again;
    again.set_file_index_map(&map);
    // Saving the loaded copy with a fresh writer must give the same bytes.
    EXPECT_EQ(saved_bytes(*loaded, &again), bytes);
    EXPECT_EQ(loaded->get_flags(), changed->get_flags());
  }
}

TEST(ParameterPersistence, FloatLayout) {
  // The arguments give value 0.5, range -1 to 1 and increment 0.25; chunk 0x3000 stores them as
  // value, increment, min, max.
  FloatParamC p(nullptr, "f", 0.5f, 2, 1, true, -1, 1, 0.25f);
  p.set_spare(9);
  // The base chunk 0x1000 carries flags 0x680 and spare 9, followed by a nested track chunk of
  // four bytes.
  const auto expected = ByteBuilderC()
                            .chunk(0x1000, 1, ByteBuilderC().u32(0x680).u32(9)
                                                  .chunk(0x1000, 1, ByteBuilderC().u8(1).u8(2).u8(1).u8(1)))
                            .chunk(0x3000, 1, ByteBuilderC().f32(0.5f).f32(0.25f).f32(-1).f32(1));
  EXPECT_EQ(saved_bytes(p), expected.bytes());
}

TEST(ParameterPersistence, IntLayoutWithLabelsCutTo255) {
  IntParamC p(nullptr, "Mode", 1, 0, 2, false, 0, 2, 1);
  // The 300-character label is saved as 255 characters, and labels are written by value, so "Fill"
  // at 0 comes before the label at 2.
  p.add_label(2, std::string(300, 'p').c_str());
  p.add_label(0, "Fill");
  const auto expected = ByteBuilderC()
                            .chunk(0x1000, 1, ByteBuilderC().u32(0x480).u32(60)
                                                  .chunk(0x1000, 1, ByteBuilderC().u8(1).u8(1).u8(1).u8(1)))
                            .chunk(0x2000, 1, ByteBuilderC().u32(1).u32(1).u32(0).u32(2))
                            .chunk(0x2001, 1, ByteBuilderC().str("Fill").u32(0))
                            .chunk(0x2001, 1, ByteBuilderC().str(std::string(255, 'p')).u32(2));
  EXPECT_EQ(saved_bytes(p), expected.bytes());
}

TEST(ParameterPersistence, TextLayoutCutTo1024AndLongLoadsKept) {
  // A 1500-character text is saved as its first 1024 characters, but loading a 2000-character
  // string keeps all of it.
  TextParamC p(nullptr, "t", std::string(1500, 'x').c_str(), 0, 0);
  const auto expected = ByteBuilderC()
                            .chunk(0x1000, 1, ByteBuilderC().u32(0x80).u32(60))
                            .chunk(0x7000, 1, ByteBuilderC().str(std::string(1024, 'x')));
  EXPECT_EQ(saved_bytes(p), expected.bytes());

  TextParamC loaded(nullptr, "t", "", 0, 0);
  ChunkSourceC source(ByteBuilderC().chunk(0x7000, 1, ByteBuilderC().str(std::string(2000, 'y'))));
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(std::string(loaded.get_value(0, nullptr, 0)), std::string(2000, 'y'));
}

TEST(ParameterPersistence, FileLayoutDependsOnFileAndKeys) {
  FileHandleC file;
  file.set_importable(new TestFileC());
  FileParamC p(nullptr, "f", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(5, 6), 0, 0, false);
  const auto base = ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().u32(0x880).u32(60));
  // With no file and no keys only the base chunk is written.
  EXPECT_EQ(saved_bytes(p), base.bytes());  // no file, no keys: the base only

  struct OnlyMapC : FileIndexMapC {
    const FileHandleC* m_pFile;
    // Only this handle has an index, 4; any other maps to -1.
    int32_t get_file_index(const FileHandleC* f) const override { return f == m_pFile ? 4 : -1; }
  } map;
  map.m_pFile = &file;
  // The class filter is cleared while the file is set and put back afterwards, so the saved chunk
  // carries the filter 5, 6 in force at save time.
  p.set_class_filter(ClassKeyC());
  p.set_file(0, &file);
  p.set_class_filter(ClassKeyC(5, 6));
  p.set_frame_offset(0, 10);
  FileIndexWriterC<MemoryChunkWriterC> writer;
  writer.set_file_index_map(&map);
  ByteBuilderC expected = base;
  // 0x8000 holds file index 4, the family and the two class key words; 0x8001 holds frame offset
  // 10 and speed 1.0.
  expected.chunk(0x8000, 1, ByteBuilderC().u32(4).u32(FAMILY_IMAGE_DATA).u32(5).u32(6))
      .chunk(0x8001, 1, ByteBuilderC().u32(10).f32(1.0f));
  EXPECT_EQ(saved_bytes(p, &writer), expected.bytes());
  file.get_importable()->release();
}

TEST(ParameterPersistence, FileIndicesBecomePatchesOnTheFileSlot) {
  FileHandleC zero, three;
  FileParamC p(nullptr, "f", ClassFamilyIdC(), ClassKeyC(), 0, 0, false);
  // The stream names file index 3 with a scene family and class key 1, 2, then offset 10 and speed
  // 0.5.
  ChunkSourceC source(ByteBuilderC()
                          .chunk(0x8000, 1, ByteBuilderC().u32(3).u32(FAMILY_SCENE_DATA).u32(1).u32(2))
                          .chunk(0x8001, 1, ByteBuilderC().u32(10).f32(0.5f)));
  ASSERT_EQ(source.load(p), STATUS_OK);
  // Loading only records a patch for index 3; the file slot stays empty until resolve.
  EXPECT_EQ(p.get_file_at(0), nullptr);  // not resolved yet
  EXPECT_EQ(p.get_family_filter(), ClassFamilyIdC(FAMILY_SCENE_DATA));
  EXPECT_EQ(p.get_class_filter(), ClassKeyC(1, 2));
  ASSERT_EQ(source.reader().get_file_patch_count(), 1);
  EXPECT_EQ(source.reader().get_file_patch_index(0), 3);
  // The list given here maps index 3 to the handle three.
  source.resolve({&zero, nullptr, nullptr, &three});
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  p.get_file(31, &file, &file_time);
  EXPECT_EQ(file, &three);
  EXPECT_EQ(file_time, 20);

  FileParamC none(nullptr, "f", ClassFamilyIdC(), ClassKeyC(), 0, 0, false);
  // Index 0xffffffff records no patch and leaves the slot null.
  ChunkSourceC empty(ByteBuilderC().chunk(0x8000, 1, ByteBuilderC().u32(0xffffffffu).u32(0).u32(0).u32(0)));
  ASSERT_EQ(empty.load(none), STATUS_OK);
  EXPECT_EQ(empty.reader().get_file_patch_count(), 0);
  EXPECT_EQ(none.get_file_at(0), nullptr);
}

TEST(ParameterPersistence, UnknownIdsAndVersionsAreSkippedAndLoadedValuesKeptAsStored) {
  IntParamC p(nullptr, "i", 0, 0, 0, false, 0, 0, 1);
  p.add_label(1, "Constructor");
  // The version-2 chunks and unknown id 0x9999 are skipped; the base gives flags 0x780 and spare
  // 3, and 0x2000 gives value 40, increment 2, min 0, max 10.
  ChunkSourceC source(ByteBuilderC()
                          .chunk(0x2000, 2, ByteBuilderC().u32(9).u32(9).u32(9).u32(9))
                          .chunk(0x9999, 1, ByteBuilderC().u32(1))
                          .chunk(0x1000, 1, ByteBuilderC().u32(0x780).u32(3))
                          .chunk(0x2000, 1, ByteBuilderC().u32(40).u32(2).u32(0).u32(10))
                          .chunk(0x2001, 1, ByteBuilderC().str("Loaded").u32(1))
                          .chunk(0x2001, 1, ByteBuilderC().str("Zero").u32(0))
                          .chunk(0x2001, 2, ByteBuilderC().str("Skipped").u32(5)));
  ASSERT_EQ(source.load(p), STATUS_OK);
  EXPECT_EQ(p.get_flags(), 0x780u);
  EXPECT_EQ(p.get_spare(), 3);
  EXPECT_EQ(p.get_max(), 10);
  EXPECT_EQ(p.get_increment(), 2.0f);
  int32_t v = 0;
  p.get_value(0, &v);
  EXPECT_EQ(v, 40);  // loading does not clamp
  // The stream's label for value 1 replaces the constructor's, "Zero" is added and the version-2
  // label is skipped; listing goes by value, so 0 comes first.
  ASSERT_EQ(p.get_label_count(), 2);
  EXPECT_STREQ(p.get_label_name(0), "Zero");
  EXPECT_STREQ(p.get_label_name(1), "Loaded");
}

TEST(ParameterPersistence, TruncatedPayloadsGiveAReadErrorAndChangeNothing) {
  struct CaseC {
    const char* what;
    int type;  // index into type_cases()
    ByteBuilderC bytes;
  };
  // Each chunk stops short of what its reader needs (an int chunk with three of four words, a text
  // length of 10 before three bytes), or its header declares more bytes than follow.
  const CaseC cases[] = {
      {"base", 1, ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().u32(0x380))},
      {"int", 0, ByteBuilderC().chunk(0x2000, 1, ByteBuilderC().u32(1).u32(2).u32(3))},
      {"label", 0, ByteBuilderC().chunk(0x2001, 1, ByteBuilderC().str("Fill"))},
      {"float", 1, ByteBuilderC().chunk(0x3000, 1, ByteBuilderC().f32(1).f32(2))},
      {"vector2", 2, ByteBuilderC().chunk(0x4000, 1, ByteBuilderC().f32(1).f32(2).f32(3))},
      {"vector3", 3, ByteBuilderC().chunk(0x5000, 1, ByteBuilderC().f32(1).f32(2).f32(3).f32(4).f32(5))},
      {"colour", 4, ByteBuilderC().chunk(0x6000, 1, ByteBuilderC().f32(1).f32(2))},
      {"text", 5, ByteBuilderC().chunk(0x7000, 1, ByteBuilderC().u16(10).text("abc"))},
      {"file", 6, ByteBuilderC().chunk(0x8000, 1, ByteBuilderC().u32(0).u32(0))},
      {"mapping", 6, ByteBuilderC().chunk(0x8001, 1, ByteBuilderC().u32(5))},
      {"track key", 1, ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().u32(0x280).u32(60)
                                                          .chunk(0x2000, 1, ByteBuilderC().u8(2).u8(1)))},
      {"oversized", 2, ByteBuilderC().header(0x4000, 1, 200).f32(1)},
  };
  const std::vector<TypeCaseC> types = type_cases();
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ParameterC> p(types[static_cast<size_t>(c.type)].m_rConstruct());
    const auto before = saved_bytes(*p);
    ChunkSourceC source(c.bytes);
    EXPECT_EQ(source.load(*p), STATUS_READ_ERROR);
    // The same saved bytes before and after show a failed load changes no saved field, and no file
    // patch is left behind.
    EXPECT_EQ(saved_bytes(*p), before);
    EXPECT_EQ(source.reader().get_file_patch_count(), 0);
  }
}

}  // namespace
