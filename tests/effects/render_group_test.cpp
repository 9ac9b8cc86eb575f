// The "Render" group: its parameters, its chunks, and the GL states apply()
// and clear_buffers() set in a real context (Mesa under Xvfb), read back
// with glGet and glReadPixels.
#include "effects/render_group.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/gl_test_support.h"
#include "effects/gl_state.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/color_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "support/byte_builder.h"

namespace {

// ---- parameters ------------------------------------------------------------

void set_field(RenderGroupC& group, int field, float value) {
  // Sets a number field from a float. An int parameter gets the value truncated toward zero, so
  // 2.5 would store 2; a float parameter gets it unchanged. Any other type records a failure
  // without stopping the test.
  ParameterC* p = group.get_param(field);
  if (auto* i = dynamic_cast<IntParamC*>(p)) {
    const int32_t v = static_cast<int32_t>(value);
    i->set_value(0, &v);
  } else if (auto* f = dynamic_cast<FloatParamC*>(p)) {
    f->set_value(0, &value);
  } else {
    ADD_FAILURE() << "field " << field << " is not a number";
  }
}

void set_color(RenderGroupC& group, int field, const RgbaColorC& value) {
  auto* c = dynamic_cast<ColorParamC*>(group.get_param(field));
  // An ASSERT here returns from this helper only, so a missing colour fails the test but the
  // caller keeps running.
  ASSERT_NE(c, nullptr);
  c->set_value(0, &value);
}

// Every field that has an "N/A" choice.
std::vector<int> selections_with_na(const RenderGroupC& group) {
  // A field qualifies when it is an int parameter whose first label holds -1, the choice that
  // leaves its GL state as it is.
  std::vector<int> out;
  for (int i = 0; i < group.get_param_count(); ++i) {
    auto* p = dynamic_cast<IntParamC*>(group.get_param(i));
    if (p && p->get_label_count() > 0 && p->get_label_value(0) == -1) out.push_back(i);
  }
  return out;
}

TEST(RenderGroupParams, NamesIdsDefaultsAndLimitsInFieldOrder) {
  RenderGroupC group(nullptr, 2);
  EXPECT_STREQ(group.get_name(), "Render");
  EXPECT_EQ(group.get_group_id(), 2);
  ASSERT_EQ(group.get_param_count(), 48);
  // Indexes outside 0..47 give null rather than wrapping.
  EXPECT_EQ(group.get_param(-1), nullptr);
  EXPECT_EQ(group.get_param(48), nullptr);

  // {id, name, type, default, min, max, label count}; colours give no limits here.
  struct Row {
    int32_t id;
    const char* name;
    int32_t type;
    float def;
    float min;
    float max;
    int labels;
  };
  // Rows follow field order, not id order: Polygon Smooth, id 32, is field 3. A choice's label
  // count is max - min + 1, such as 10 for Src Blend's -1..8. Ints whose min and max are both 0,
  // such as Stencil Ref, have no limits.
  const Row rows[] = {
      {0, "Ambient Color", PARAM_TYPE_COLOR, 0, 0, 0, 0},
      {1, "Lighting", PARAM_TYPE_INT, 0, -1, 1, 3},
      {2, "Flat Model", PARAM_TYPE_INT, 0, -1, 1, 3},
      {32, "Polygon Smooth", PARAM_TYPE_INT, -1, -1, 1, 3},
      {3, "Blending", PARAM_TYPE_INT, 0, -1, 1, 3},
      {4, "Src Blend Factor", PARAM_TYPE_INT, 5, -1, 8, 10},
      {5, "Dst Blend Factor", PARAM_TYPE_INT, 5, -1, 7, 9},
      {26, "Alpha Test", PARAM_TYPE_INT, -1, -1, 1, 3},
      {27, "Alpha Function", PARAM_TYPE_INT, -1, -1, 7, 9},
      {28, "Alpha Coef", PARAM_TYPE_FLOAT, 0, 0, 1, 0},
      {15, "Depth Test", PARAM_TYPE_INT, 1, -1, 1, 3},
      {16, "Depth Function", PARAM_TYPE_INT, 3, -1, 7, 9},
      {31, "Scissor Test", PARAM_TYPE_INT, 0, -1, 1, 3},
      {19, "Stencil Test", PARAM_TYPE_INT, 0, -1, 1, 3},
      {20, "Stencil Function", PARAM_TYPE_INT, 7, -1, 7, 9},
      {21, "Stencil Ref", PARAM_TYPE_INT, 0, 0, 0, 0},
      {22, "Stencil Mask", PARAM_TYPE_INT, -1, 0, 0, 0},
      {23, "Stencil sfail", PARAM_TYPE_INT, -1, -1, 5, 7},
      {24, "Stencil dpfail", PARAM_TYPE_INT, -1, -1, 5, 7},
      {25, "Stencil dppass", PARAM_TYPE_INT, -1, -1, 5, 7},
      {29, "LogicOp", PARAM_TYPE_INT, 0, -1, 1, 3},
      {30, "LogicOpMode", PARAM_TYPE_INT, -1, -1, 15, 17},
      {45, "CullFace", PARAM_TYPE_INT, 1, -1, 1, 3},
      {46, "Culling", PARAM_TYPE_INT, 1, -1, 1, 3},
      {39, "Line Width", PARAM_TYPE_FLOAT, 1, 0, 0, 0},
      {33, "Polygon Offset Fill", PARAM_TYPE_INT, -1, -1, 1, 3},
      {36, "Polygon Offset Factor", PARAM_TYPE_FLOAT, 1, 0, 0, 0},
      {37, "Polygon Offset Units", PARAM_TYPE_FLOAT, 1, 0, 0, 0},
      {47, "Normalize", PARAM_TYPE_INT, 1, -1, 1, 3},
      {6, "Clear Color Buffer", PARAM_TYPE_INT, 0, 0, 1, 2},
      {7, "Color Value", PARAM_TYPE_COLOR, 0, 0, 0, 0},
      {8, "Red Color Mask", PARAM_TYPE_INT, 0, -1, 1, 3},
      {9, "Green Color Mask", PARAM_TYPE_INT, 0, -1, 1, 3},
      {10, "Blue Color Mask", PARAM_TYPE_INT, 0, -1, 1, 3},
      {11, "Alpha Color Mask", PARAM_TYPE_INT, 0, -1, 1, 3},
      {12, "Clear Depth Buffer", PARAM_TYPE_INT, 1, 0, 1, 2},
      {13, "Depth Value", PARAM_TYPE_FLOAT, 1, 0, 1, 0},
      {14, "Depth Mask", PARAM_TYPE_INT, 0, -1, 1, 3},
      {17, "Clear Stencil Buffer", PARAM_TYPE_INT, 0, 0, 1, 2},
      {18, "Stencil Value", PARAM_TYPE_INT, 0, 0, 0, 0},
      {34, "Polygon Offset Line", PARAM_TYPE_INT, -1, -1, 1, 3},
      {35, "Polygon Offset Point", PARAM_TYPE_INT, -1, -1, 1, 3},
      {38, "Line Smooth", PARAM_TYPE_INT, -1, -1, 1, 3},
      {43, "Point Smooth", PARAM_TYPE_INT, -1, -1, 1, 3},
      {40, "Line Stipple", PARAM_TYPE_INT, -1, -1, 1, 3},
      {44, "Point Size", PARAM_TYPE_FLOAT, 1, 0, 0, 0},
      {41, "LS Factor", PARAM_TYPE_INT, 1, 1, 255, 0},
      {42, "LS Pattern", PARAM_TYPE_INT, 0, 0, 65535, 0},
  };
  ASSERT_EQ(std::size(rows), 48u);
  for (int i = 0; i < 48; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    ParameterC* p = group.get_param(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_id(), r.id);
    EXPECT_STREQ(p->get_name(), r.name);
    EXPECT_EQ(p->get_type(), r.type);
    EXPECT_EQ(group.find_param(r.id), p);
    EXPECT_EQ(p->get_parent(), &group);
    EXPECT_TRUE(p->get_flags() & PARAM_ANIMATABLE);
    if (auto* ip = dynamic_cast<IntParamC*>(p)) {
      int32_t v = 0;
      ip->get_value(0, &v);
      EXPECT_EQ(v, static_cast<int32_t>(r.def));
      EXPECT_EQ(ip->get_min(), static_cast<int32_t>(r.min));
      EXPECT_EQ(ip->get_max(), static_cast<int32_t>(r.max));
      EXPECT_EQ(ip->get_label_count(), r.labels);
      EXPECT_EQ(ip->get_increment(), 1.0f);
      // Labelled ints use style 2, and so does Stencil Value (id 18), though it has no labels;
      // every other int uses style 1.
      const uint32_t style = r.labels > 0 || r.id == 18 ? 2u : 1u;
      EXPECT_EQ(p->get_style(), style);
    } else if (auto* fp = dynamic_cast<FloatParamC*>(p)) {
      float v = 0;
      fp->get_value(0, &v);
      EXPECT_EQ(v, r.def);
      EXPECT_EQ(fp->get_min(), r.min);
      EXPECT_EQ(fp->get_max(), r.max);
      EXPECT_FLOAT_EQ(fp->get_increment(), 0.01f);
      EXPECT_EQ(p->get_style(), 1u);
    } else {
      // Only the two colour fields reach this branch, with style 16.
      EXPECT_EQ(p->get_style(), 16u);
    }
  }
  // Ambient defaults to 0.2 grey, and the clear colour to opaque black.
  RgbaColorC c;
  dynamic_cast<ColorParamC*>(group.get_param(RENDER_AMBIENT_COLOR))->get_value(0, &c);
  EXPECT_EQ(c, (RgbaColorC{0.2f, 0.2f, 0.2f, 1}));
  dynamic_cast<ColorParamC*>(group.get_param(RENDER_COLOR_VALUE))->get_value(0, &c);
  EXPECT_EQ(c, (RgbaColorC{0, 0, 0, 1}));
}

TEST(RenderGroupParams, ChoiceLabels) {
  RenderGroupC group(nullptr, 0);
  struct Row {
    int field;
    std::vector<std::pair<int32_t, const char*>> labels;
  };
  const Row rows[] = {
      {RENDER_LIGHTING, {{-1, "N/A"}, {0, "Disabled"}, {1, "Enabled"}}},
      {RENDER_CLEAR_DEPTH_BUFFER, {{0, "Off"}, {1, "On"}}},
      {RENDER_RED_MASK, {{-1, "N/A"}, {0, "GL_TRUE"}, {1, "GL_FALSE"}}},
      {RENDER_CULLING, {{-1, "N/A"}, {0, "GL_FRONT"}, {1, "GL_BACK"}}},
      {RENDER_SRC_BLEND, {{-1, "N/A"}, {4, "GL_SRC_ALPHA_SATURATE"}, {8, "GL_ONE_MINUS_DST_ALPHA"}}},
      {RENDER_DST_BLEND, {{2, "GL_SRC_COLOR"}, {7, "GL_ONE_MINUS_DST_ALPHA"}}},
      {RENDER_DEPTH_FUNCTION, {{0, "GL_NEVER"}, {5, "GL_NOTEQUAL"}, {7, "GL_ALWAYS"}}},
      {RENDER_STENCIL_DPPASS, {{1, "GL_KEEP"}, {5, "GL_INVERT"}}},
      {RENDER_LOGIC_OP_MODE, {{-1, "N/A"}, {2, "GL_AND_REVERSE"}, {12, "GL_COPY_INVERTED"}, {15, "GL_SET"}}},
  };
  for (const Row& r : rows) {
    auto* p = dynamic_cast<IntParamC*>(group.get_param(r.field));
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(p->get_name());
    // Label indexes count from the first label's value, so a value's index is value - first. With
    // N/A at -1, GL_SRC_ALPHA_SATURATE (4) is label 5. The masks list GL_TRUE at 0 and GL_FALSE at
    // 1.
    const int32_t first = p->get_label_value(0);
    for (const auto& [value, name] : r.labels) {
      EXPECT_STREQ(p->get_label_name(value - first), name);
      EXPECT_EQ(p->get_label_value(value - first), value);
    }
  }
}

// ---- eval ------------------------------------------------------------------

TEST(RenderGroupEval, TranslatesChoicesToGlConstants) {
  RenderGroupC group(nullptr, 0);
  // Choices index GL's own orders. Depth function 6 is GL_GEQUAL in the order NEVER, LESS, EQUAL,
  // LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS. Stencil op 3 is GL_INCR, after ZERO, KEEP and
  // REPLACE.
  set_field(group, RENDER_SRC_BLEND, 4);
  set_field(group, RENDER_DST_BLEND, 3);
  set_field(group, RENDER_ALPHA_FUNCTION, 4);
  set_field(group, RENDER_DEPTH_FUNCTION, 6);
  set_field(group, RENDER_STENCIL_FUNCTION, 0);
  set_field(group, RENDER_STENCIL_SFAIL, 3);
  set_field(group, RENDER_STENCIL_DPFAIL, 0);
  set_field(group, RENDER_STENCIL_DPPASS, -1);
  set_field(group, RENDER_LOGIC_OP_MODE, 9);
  set_field(group, RENDER_RED_MASK, 1);
  set_field(group, RENDER_GREEN_MASK, 0);
  set_field(group, RENDER_BLUE_MASK, -1);
  set_field(group, RENDER_DEPTH_MASK, 1);
  set_field(group, RENDER_LIGHTING, 1);
  group.eval(0);
  const RenderStateC& s = group.get_state();
  EXPECT_EQ(s.m_i32SrcBlend, GL_SRC_ALPHA_SATURATE);
  EXPECT_EQ(s.m_i32DstBlend, GL_ONE_MINUS_SRC_COLOR);
  EXPECT_EQ(s.m_i32AlphaFunction, GL_GREATER);
  EXPECT_EQ(s.m_i32DepthFunction, GL_GEQUAL);
  EXPECT_EQ(s.m_i32StencilFunction, GL_NEVER);
  EXPECT_EQ(s.m_i32StencilSfail, GL_INCR);
  EXPECT_EQ(s.m_i32StencilDpfail, GL_ZERO);
  // -1 passes through untranslated in each translated field.
  EXPECT_EQ(s.m_i32StencilDppass, -1);
  EXPECT_EQ(s.m_i32LogicOpMode, GL_EQUIV);
  // Mask choices invert, as the labels do: 1 gives GL_FALSE and 0 gives GL_TRUE. The untouched
  // alpha mask keeps its default 0 and so reads GL_TRUE.
  EXPECT_EQ(s.m_i32ColorMask[0], GL_FALSE);
  EXPECT_EQ(s.m_i32ColorMask[1], GL_TRUE);
  EXPECT_EQ(s.m_i32ColorMask[2], -1);
  EXPECT_EQ(s.m_i32ColorMask[3], GL_TRUE);
  EXPECT_EQ(s.m_i32DepthMask, GL_FALSE);
  // Switch fields are copied as -1, 0 or 1 with no translation, so defaults such as Depth Test 1
  // and Alpha Test -1 show through.
  EXPECT_EQ(s.m_i32Lighting, 1);
  EXPECT_EQ(s.m_i32DepthTest, 1);
  EXPECT_EQ(s.m_i32AlphaTest, -1);
  EXPECT_EQ(s.m_i32StencilMask, -1);
  EXPECT_EQ(s.m_i32LsFactor, 1);
  EXPECT_FLOAT_EQ(s.m_f32PolygonOffsetFactor, 1.0f);
  EXPECT_EQ(s.m_rAmbientColor, (RgbaColorC{0.2f, 0.2f, 0.2f, 1}));
}

TEST(RenderGroupEval, ReadsAnimatedValuesAtTheTime) {
  RenderGroupC group(nullptr, 0);
  auto* width = dynamic_cast<FloatParamC*>(group.get_param(RENDER_LINE_WIDTH));
  // With PARAM_ANIMATED set, each set_value stores a key at its time, and eval reads the value at
  // the time it is given.
  width->add_flags(PARAM_ANIMATED);
  const float a = 2, b = 6;
  width->set_value(0, &a);
  width->set_value(100, &b);
  group.eval(0);
  EXPECT_FLOAT_EQ(group.get_state().m_f32LineWidth, 2.0f);
  group.eval(100);
  EXPECT_FLOAT_EQ(group.get_state().m_f32LineWidth, 6.0f);
}

TEST(RenderGroupEval, StipplePatternKeepsItsLow16Bits) {
  RenderGroupC group(nullptr, 0);
  auto* pattern = dynamic_cast<IntParamC*>(group.get_param(RENDER_LS_PATTERN));
  const int32_t big = 0x12345;
  pattern->set_value(0, &big);  // clamped to 65535 by the range
  group.eval(0);
  // 0x12345 lies beyond the 0..65535 range, so it is clamped to 0xffff before eval sees it.
  EXPECT_EQ(group.get_state().m_ui16LsPattern, 0xffff);
  pattern->set_range(0, 0);  // a stored parameter without limits
  pattern->set_value(0, &big);
  group.eval(0);
  // Without a range the full 0x12345 is stored, and the state keeps only its low 16 bits, 0x2345.
  EXPECT_EQ(group.get_state().m_ui16LsPattern, 0x2345);
}

// ---- chunks ----------------------------------------------------------------

struct ChunkHeadC {
  // The 12 bytes of a chunk header: id, version, and a size that includes the header. The three
  // uint32 fields let one memcpy fill it.
  uint32_t id;
  uint32_t version;
  uint32_t size;
};

// Walks the top-level headers by their sizes. A size below 12 would not advance, so the walk stops
// there, and the final check then fails unless the bytes end exactly at that point.
std::vector<ChunkHeadC> top_chunks(const std::vector<uint8_t>& bytes) {
  std::vector<ChunkHeadC> out;
  size_t at = 0;
  while (at + 12 <= bytes.size()) {
    ChunkHeadC h;
    std::memcpy(&h, bytes.data() + at, 12);
    out.push_back(h);
    if (h.size < 12) break;
    at += h.size;
  }
  EXPECT_EQ(at, bytes.size());
  return out;
}

// Loads `payload` as the inside of one owner chunk.
uint32_t load_group(RenderGroupC& group, const ByteBuilderC& payload) {
  // The static buffer holds the bytes the reader reads; each call replaces the previous file.
  static std::vector<uint8_t> file;
  // The file is the project signature followed by one version 1 chunk, 0x4000, whose payload is
  // the group's chunk list.
  file = ByteBuilderC().signature().chunk(0x4000, 1, payload).bytes();
  MemoryChunkReaderC reader;
  EXPECT_EQ(reader.open_memory(file.data(), file.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH), STATUS_OK);
  // group.load reads the chunks inside the entered owner chunk, and end_chunk closes it afterwards
  // even when the load failed.
  EXPECT_EQ(reader.begin_chunk(), STATUS_OK);
  const uint32_t status = group.load(&reader);
  reader.end_chunk();
  return status;
}

// Wraps finished bytes in a builder, so a saved group can be passed as a payload.
ByteBuilderC bytes_of(const std::vector<uint8_t>& bytes) {
  ByteBuilderC b;
  b.raw(bytes.data(), bytes.size());
  return b;
}

TEST(RenderGroupChunks, ChunkIdsInFieldOrderAllVersion2) {
  RenderGroupC group(nullptr, 0);
  MemoryChunkWriterC writer;
  EXPECT_EQ(group.save(&writer), STATUS_OK);
  const std::vector<ChunkHeadC> chunks = top_chunks(writer.get_data());
  // Chunk ids count in hex as if they were decimal, so 0x9009 is followed by 0x9010. Head,
  // Ambient, Lighting, Flat Model and Polygon Smooth have their own ids. Blending starts at
  // 0x9000, so Depth Test, field 10, is 0x9006.
  std::vector<uint32_t> expected = {0x1000, 0x3000, 0x5000, 0x7000, 0x8000};
  for (uint32_t id = 0x9000; id <= 0x9009; ++id) expected.push_back(id);
  for (uint32_t id = 0x9010; id <= 0x9018; ++id) expected.push_back(id);
  // Culling, field 23, has id 0x9043 and sits in field order, between Cull Face's 0x9018 and Line
  // Width's 0x9019.
  expected.push_back(0x9043);
  expected.push_back(0x9019);
  for (uint32_t id = 0x9020; id <= 0x9029; ++id) expected.push_back(id);
  for (uint32_t id = 0x9030; id <= 0x9039; ++id) expected.push_back(id);
  for (uint32_t id = 0x9040; id <= 0x9042; ++id) expected.push_back(id);
  ASSERT_EQ(chunks.size(), expected.size());
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].id, expected[i]) << "chunk " << i;
    EXPECT_EQ(chunks[i].version, 2u) << "chunk " << i;
  }
  // The head: "Render" and the flags 0x40.
  const std::vector<uint8_t> head(writer.get_data().begin() + 12, writer.get_data().begin() + chunks[0].size);
  EXPECT_EQ(head, ByteBuilderC().str("Render").u32(0x40).bytes());
  // A parameter chunk starts with the parameter's own 0x1000, no type word.
  uint32_t first_inner = 0;
  // The first parameter chunk starts right after the head chunk, and its payload begins 12 bytes
  // into it.
  std::memcpy(&first_inner, writer.get_data().data() + chunks[0].size + 12, 4);
  EXPECT_EQ(first_inner, 0x1000u);
}

TEST(RenderGroupChunks, SaveLoadSaveIsByteIdentical) {
  RenderGroupC group(nullptr, 0);
  // Between them, non-default flags, an int, a large stipple pattern, a float, a colour and an
  // animated float with keys at 0 and 512 cover each kind of stored value.
  group.set_flags(0x41);
  set_field(group, RENDER_CULLING, 0);
  set_field(group, RENDER_LINE_WIDTH, 2.5f);
  set_field(group, RENDER_LS_PATTERN, 0xf0f0);
  set_field(group, RENDER_STENCIL_VALUE, 7);
  set_color(group, RENDER_COLOR_VALUE, {0.25f, 0.5f, 0.75f, 1});
  auto* units = dynamic_cast<FloatParamC*>(group.get_param(RENDER_POLYGON_OFFSET_UNITS));
  units->add_flags(PARAM_ANIMATED);
  const float u0 = 3, u1 = 9;
  units->set_value(0, &u0);
  units->set_value(512, &u1);
  MemoryChunkWriterC first;
  EXPECT_EQ(group.save(&first), STATUS_OK);

  RenderGroupC loaded(nullptr, 0);
  EXPECT_TRUE(status_succeeded(load_group(loaded, bytes_of(first.get_data()))));
  EXPECT_EQ(loaded.get_flags(), 0x41u);
  // Evaluating at 512 reads the second key, 9, which shows the animation keys survive the load.
  loaded.eval(512);
  const RenderStateC& s = loaded.get_state();
  EXPECT_EQ(s.m_i32Culling, 0);
  EXPECT_FLOAT_EQ(s.m_f32LineWidth, 2.5f);
  EXPECT_EQ(s.m_ui16LsPattern, 0xf0f0);
  EXPECT_EQ(s.m_i32StencilValue, 7);
  EXPECT_EQ(s.m_rColorValue, (RgbaColorC{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_FLOAT_EQ(s.m_f32PolygonOffsetUnits, 9.0f);
  MemoryChunkWriterC second;
  EXPECT_EQ(loaded.save(&second), STATUS_OK);
  // A second save equal to the first shows that load restores everything save writes.
  EXPECT_EQ(second.get_data(), first.get_data());
}

// A parameter chunk as the group writes it: the int parameter's own chunks.
ByteBuilderC int_param_chunks(int32_t value, int32_t min, int32_t max) {
  // The int parameter's own layout: a base chunk holding two fixed words, then a values chunk with
  // value, increment 1, min and max.
  ByteBuilderC base, values;
  base.u32(0x280).i32(60);
  values.i32(value).i32(1).i32(min).i32(max);
  return ByteBuilderC().chunk(0x1000, 1, base).chunk(0x2000, 1, values);
}

TEST(RenderGroupChunks, UnknownIdsAndOtherVersionsAreSkipped) {
  RenderGroupC group(nullptr, 0);
  ByteBuilderC payload;
  // The first head chunk sets the name and flags 0x44; the second, at version 1, must be ignored.
  payload.chunk(0x1000, 2, ByteBuilderC().str("Render").u32(0x44));
  payload.chunk(0x9050, 2, int_param_chunks(1, -1, 1));                  // no such field
  payload.chunk(0x5000, 1, int_param_chunks(1, -1, 1));                  // "Lighting", wrong version
  payload.chunk(0x9043, 2, int_param_chunks(0, -1, 1));                  // "Culling"
  payload.chunk(0x1000, 1, ByteBuilderC().str("Other").u32(0x99));      // head, wrong version
  payload.chunk(0x9030, 2, int_param_chunks(0, 0, 1));                   // "Clear Depth Buffer"
  // Unknown ids and wrong versions are skipped without failing the load.
  EXPECT_TRUE(status_succeeded(load_group(group, payload)));
  EXPECT_STREQ(group.get_name(), "Render");
  EXPECT_EQ(group.get_flags(), 0x44u);
  group.eval(0);
  // Lighting keeps its default 0 because its only chunk was version 1. Culling and Clear Depth
  // Buffer, whose defaults are 1, take the loaded 0.
  EXPECT_EQ(group.get_state().m_i32Lighting, 0);
  EXPECT_EQ(group.get_state().m_i32Culling, 0);
  EXPECT_EQ(group.get_state().m_i32ClearDepthBuffer, 0);
}

TEST(RenderGroupChunks, AShortParameterAtTheEndOfTheDataGivesItsReadError) {
  RenderGroupC group(nullptr, 0);
  ByteBuilderC shortValues;
  shortValues.i32(1);  // the value only: increment and limits are missing
  ByteBuilderC inner;
  inner.chunk(0x2000, 1, shortValues);
  ByteBuilderC payload;
  // Culling loads normally first, so its 0 is already in place before the bad chunk is reached.
  payload.chunk(0x9043, 2, int_param_chunks(0, -1, 1));
  payload.chunk(0x5000, 2, inner);
  // The Lighting chunk's values chunk holds 4 bytes where a full one has 16, and the reader's
  // error comes back as the load's status.
  EXPECT_EQ(load_group(group, payload), STATUS_READ_ERROR);
  group.eval(0);
  EXPECT_EQ(group.get_state().m_i32Culling, 0);
  EXPECT_EQ(group.get_state().m_i32Lighting, 0);  // left as it was
}

TEST(RenderGroupCopies, CloneCopiesUndoCopyShares) {
  RenderGroupC group(nullptr, 3);
  set_field(group, RENDER_POINT_SIZE, 4);
  auto* clone = dynamic_cast<RenderGroupC*>(group.clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->get_group_id(), 3);
  // The clone's parameters are new objects parented to the clone, so a change on one side leaves
  // the other's evaluated state alone: 8 on the clone, 4 on the original.
  EXPECT_NE(clone->get_param(RENDER_POINT_SIZE), group.get_param(RENDER_POINT_SIZE));
  EXPECT_EQ(clone->get_param(RENDER_POINT_SIZE)->get_parent(), clone);
  set_field(*clone, RENDER_POINT_SIZE, 8);
  group.eval(0);
  EXPECT_FLOAT_EQ(group.get_state().m_f32PointSize, 4.0f);
  clone->eval(0);
  EXPECT_FLOAT_EQ(clone->get_state().m_f32PointSize, 8.0f);
  clone->release();

  auto* snapshot = dynamic_cast<RenderGroupC*>(group.clone_for_undo());
  ASSERT_NE(snapshot, nullptr);
  // The undo snapshot holds the very same 48 parameter objects as the group.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(snapshot->get_param(i), group.get_param(i));
  snapshot->release();
  group.eval(0);  // the shared parameters are still alive
  EXPECT_FLOAT_EQ(group.get_state().m_f32PointSize, 4.0f);
}

// ---- GL state --------------------------------------------------------------

// A hidden window whose context stays current for the test.
class RenderGroupGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each GL test opens its own 64 x 48 window; a failed open stops the test before any GL call.
    ASSERT_TRUE(open_window(m_rDevice, 64, 48, 64, 48));
    m_rDevice.activate();
  }
  // Every "N/A" selection at -1; the rest at its default.
  void all_na(RenderGroupC& group) {
    // All other fields keep their defaults, so only the always-set values and the fields a case
    // names are applied.
    for (int field : selections_with_na(group)) set_field(group, field, -1);
  }
  OpenGLDeviceC m_rDevice;
};

using FieldValues = std::vector<std::pair<int, float>>;

struct ApplyCase {
  const char* name;
  FieldValues from;  // applied first, on top of every selection at "N/A"
  FieldValues to;    // then these, applied again
  GlStateC expected;  // what the second apply changed
};

// Three rules run through the cases. First, -1 leaves a GL state as the first apply set it.
// Second, a GL call fed by several fields is made only when none of them is -1: both blend
// factors, alpha function and reference, stencil function and reference, the three stencil ops,
// the four mask components. Third, the clear fields change nothing apply reads back.
const ApplyCase APPLY_CASES[] = {
    {"LightingOn", {{RENDER_LIGHTING, 0}}, {{RENDER_LIGHTING, 1}}, {{"lighting", {1}}}},
    {"LightingOff", {{RENDER_LIGHTING, 1}}, {{RENDER_LIGHTING, 0}}, {{"lighting", {0}}}},
    {"LightingNA", {{RENDER_LIGHTING, 1}}, {{RENDER_LIGHTING, -1}}, {}},
    {"FlatShading", {{RENDER_FLAT_MODEL, 0}}, {{RENDER_FLAT_MODEL, 1}}, {{"shade model", {GL_FLAT}}}},
    {"SmoothShading", {{RENDER_FLAT_MODEL, 1}}, {{RENDER_FLAT_MODEL, 0}}, {{"shade model", {GL_SMOOTH}}}},
    {"ShadingNA", {{RENDER_FLAT_MODEL, 1}}, {{RENDER_FLAT_MODEL, -1}}, {}},
    {"PolygonSmooth", {{RENDER_POLYGON_SMOOTH, 0}}, {{RENDER_POLYGON_SMOOTH, 1}}, {{"polygon smooth", {1}}}},
    {"Blending", {{RENDER_BLENDING, 0}}, {{RENDER_BLENDING, 1}}, {{"blend", {1}}}},
    {"BlendingNA", {{RENDER_BLENDING, 1}}, {{RENDER_BLENDING, -1}}, {}},
    {"BlendFunction",
     {{RENDER_SRC_BLEND, 0}, {RENDER_DST_BLEND, 0}},
     {{RENDER_SRC_BLEND, 2}, {RENDER_DST_BLEND, 3}},
     {{"blend src", {GL_DST_COLOR}}, {"blend dst", {GL_ONE_MINUS_SRC_COLOR}}}},
    // No destination alpha: those factors become one.
    {"DstAlphaReadsAsOne",
     {{RENDER_SRC_BLEND, 0}, {RENDER_DST_BLEND, 0}},
     {{RENDER_SRC_BLEND, 7}, {RENDER_DST_BLEND, 5}},
     {{"blend src", {GL_ONE}}, {"blend dst", {GL_ONE_MINUS_SRC_ALPHA}}}},
    {"OneMinusDstAlphaReadsAsOne",
     {{RENDER_SRC_BLEND, 0}, {RENDER_DST_BLEND, 0}},
     {{RENDER_SRC_BLEND, 8}, {RENDER_DST_BLEND, 7}},
     {{"blend src", {GL_ONE}}, {"blend dst", {GL_ONE}}}},
    {"BlendFunctionNeedsBothFactors",
     {{RENDER_SRC_BLEND, 0}, {RENDER_DST_BLEND, 0}},
     {{RENDER_SRC_BLEND, 1}, {RENDER_DST_BLEND, -1}},
     {}},
    {"AlphaTest", {{RENDER_ALPHA_TEST, 0}}, {{RENDER_ALPHA_TEST, 1}}, {{"alpha test", {1}}}},
    {"AlphaFunction",
     {{RENDER_ALPHA_FUNCTION, 7}, {RENDER_ALPHA_COEF, 0}},
     {{RENDER_ALPHA_FUNCTION, 4}, {RENDER_ALPHA_COEF, 0.5f}},
     {{"alpha func", {GL_GREATER}}, {"alpha ref", {0.5}}}},
    {"AlphaFunctionNA", {{RENDER_ALPHA_FUNCTION, 7}}, {{RENDER_ALPHA_FUNCTION, -1}, {RENDER_ALPHA_COEF, 0.5f}}, {}},
    {"DepthTest", {{RENDER_DEPTH_TEST, 0}}, {{RENDER_DEPTH_TEST, 1}}, {{"depth test", {1}}}},
    {"DepthTestNA", {{RENDER_DEPTH_TEST, 0}}, {{RENDER_DEPTH_TEST, -1}}, {}},
    {"DepthFunction", {{RENDER_DEPTH_FUNCTION, 3}}, {{RENDER_DEPTH_FUNCTION, 1}}, {{"depth func", {GL_LESS}}}},
    {"DepthMaskFalse", {{RENDER_DEPTH_MASK, 0}}, {{RENDER_DEPTH_MASK, 1}}, {{"depth mask", {0}}}},
    {"DepthMaskNA", {{RENDER_DEPTH_MASK, 1}}, {{RENDER_DEPTH_MASK, -1}}, {}},
    {"ScissorTest", {{RENDER_SCISSOR_TEST, 1}}, {{RENDER_SCISSOR_TEST, 0}}, {{"scissor test", {0}}}},
    {"StencilTest", {{RENDER_STENCIL_TEST, 0}}, {{RENDER_STENCIL_TEST, 1}}, {{"stencil test", {1}}}},
    {"StencilFunction",
     {{RENDER_STENCIL_FUNCTION, 7}, {RENDER_STENCIL_REF, 0}},
     {{RENDER_STENCIL_FUNCTION, 2}, {RENDER_STENCIL_REF, 5}},
     {{"stencil func", {GL_EQUAL}}, {"stencil ref", {5}}}},
    {"StencilFunctionNA", {{RENDER_STENCIL_FUNCTION, 7}}, {{RENDER_STENCIL_FUNCTION, -1}, {RENDER_STENCIL_REF, 5}}, {}},
    {"StencilOps",
     {{RENDER_STENCIL_SFAIL, 1}, {RENDER_STENCIL_DPFAIL, 1}, {RENDER_STENCIL_DPPASS, 1}},
     {{RENDER_STENCIL_SFAIL, 2}, {RENDER_STENCIL_DPFAIL, 4}, {RENDER_STENCIL_DPPASS, 5}},
     {{"stencil fail", {GL_REPLACE}}, {"stencil dpfail", {GL_DECR}}, {"stencil dppass", {GL_INVERT}}}},
    {"StencilOpsNeedAllThree",
     {{RENDER_STENCIL_SFAIL, 1}, {RENDER_STENCIL_DPFAIL, 1}, {RENDER_STENCIL_DPPASS, 1}},
     {{RENDER_STENCIL_SFAIL, 2}, {RENDER_STENCIL_DPFAIL, 4}, {RENDER_STENCIL_DPPASS, -1}},
     {}},
    {"LogicOp", {{RENDER_LOGIC_OP, 0}}, {{RENDER_LOGIC_OP, 1}}, {{"logic op", {1}}}},
    {"LogicOpMode", {{RENDER_LOGIC_OP_MODE, 3}}, {{RENDER_LOGIC_OP_MODE, 6}}, {{"logic op mode", {GL_XOR}}}},
    {"LogicOpModeNA", {{RENDER_LOGIC_OP_MODE, 3}}, {{RENDER_LOGIC_OP_MODE, -1}}, {}},
    {"CullFace", {{RENDER_CULL_FACE, 0}}, {{RENDER_CULL_FACE, 1}}, {{"cull face", {1}}}},
    // Value 0 ("GL_FRONT") culls back faces, 1 ("GL_BACK") front faces.
    {"CullingZeroCullsBack", {{RENDER_CULLING, 1}}, {{RENDER_CULLING, 0}}, {{"cull face mode", {GL_BACK}}}},
    {"CullingOneCullsFront", {{RENDER_CULLING, 0}}, {{RENDER_CULLING, 1}}, {{"cull face mode", {GL_FRONT}}}},
    {"CullingNA", {{RENDER_CULLING, 0}}, {{RENDER_CULLING, -1}}, {}},
    {"PolygonOffsetFill", {{RENDER_POLYGON_OFFSET_FILL, 0}}, {{RENDER_POLYGON_OFFSET_FILL, 1}}, {{"offset fill", {1}}}},
    {"PolygonOffsetLine", {{RENDER_POLYGON_OFFSET_LINE, 0}}, {{RENDER_POLYGON_OFFSET_LINE, 1}}, {{"offset line", {1}}}},
    {"PolygonOffsetPoint",
     {{RENDER_POLYGON_OFFSET_POINT, 0}},
     {{RENDER_POLYGON_OFFSET_POINT, 1}},
     {{"offset point", {1}}}},
    {"PolygonOffsetValues",
     {},
     {{RENDER_POLYGON_OFFSET_FACTOR, 2}, {RENDER_POLYGON_OFFSET_UNITS, -3}},
     {{"offset factor", {2}}, {"offset units", {-3}}}},
    {"LineSmooth", {{RENDER_LINE_SMOOTH, 0}}, {{RENDER_LINE_SMOOTH, 1}}, {{"line smooth", {1}}}},
    {"LineWidth", {}, {{RENDER_LINE_WIDTH, 3}}, {{"line width", {3}}}},
    {"PointSmooth", {{RENDER_POINT_SMOOTH, 0}}, {{RENDER_POINT_SMOOTH, 1}}, {{"point smooth", {1}}}},
    {"PointSize", {}, {{RENDER_POINT_SIZE, 5}}, {{"point size", {5}}}},
    {"LineStipple", {{RENDER_LINE_STIPPLE, 0}}, {{RENDER_LINE_STIPPLE, 1}}, {{"line stipple", {1}}}},
    {"LineStippleValues",
     {},
     {{RENDER_LS_FACTOR, 3}, {RENDER_LS_PATTERN, 0x0f0f}},
     {{"stipple factor", {3}}, {"stipple pattern", {0x0f0f}}}},
    {"Normalize", {{RENDER_NORMALIZE, 1}}, {{RENDER_NORMALIZE, 0}}, {{"normalize", {0}}}},
    {"NormalizeNA", {{RENDER_NORMALIZE, 1}}, {{RENDER_NORMALIZE, -1}}, {}},
    {"ColorMask",
     {{RENDER_RED_MASK, 0}, {RENDER_GREEN_MASK, 0}, {RENDER_BLUE_MASK, 0}, {RENDER_ALPHA_MASK, 0}},
     {{RENDER_RED_MASK, 1}, {RENDER_ALPHA_MASK, 1}},
     {{"color mask", {0, 1, 1, 0}}}},
    // One component at "N/A" leaves all four.
    {"ColorMaskNeedsAllFour",
     {{RENDER_RED_MASK, 0}, {RENDER_GREEN_MASK, 0}, {RENDER_BLUE_MASK, 0}, {RENDER_ALPHA_MASK, 0}},
     {{RENDER_RED_MASK, 1}, {RENDER_GREEN_MASK, 1}, {RENDER_BLUE_MASK, -1}},
     {}},
    // The clear switches and values change no state apply sets.
    {"ClearSettingsAreNotState",
     {},
     {{RENDER_CLEAR_COLOR_BUFFER, 1}, {RENDER_CLEAR_DEPTH_BUFFER, 0}, {RENDER_DEPTH_VALUE, 0.5f}},
     {}},
};

// Runs each entry of APPLY_CASES as its own test on top of the window fixture.
class RenderApplyTest : public RenderGroupGLTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(RenderApplyTest, ChangesExactlyTheStateItNames) {
  const ApplyCase& c = GetParam();
  RenderGroupC group(nullptr, 0);
  all_na(group);
  for (const auto& [field, value] : c.from) set_field(group, field, value);
  group.eval(0);
  // The first apply sets the starting state, so the snapshot taken after it isolates what the
  // second apply changes.
  group.apply();
  const GlStateC before = read_gl_state();
  for (const auto& [field, value] : c.to) set_field(group, field, value);
  group.eval(0);
  group.apply();
  const GlStateC after = read_gl_state();
  EXPECT_EQ(describe(changed(before, after)), describe(c.expected));
  // No case may leave a GL error, including the N/A ones.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each instance takes its case's name, so a failure names the selection.
INSTANTIATE_TEST_SUITE_P(Selections, RenderApplyTest, ::testing::ValuesIn(APPLY_CASES),
                         [](const ::testing::TestParamInfo<ApplyCase>& p) { return std::string(p.param.name); });

// Hand-set GL states, once all on and once all off: with every selection at
// "N/A" apply touches only what it always sets.
TEST_F(RenderGroupGLTest, AllNaChangesOnlyTheAlwaysSetValues) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "all on" : "all off");
    const GLenum caps[] = {GL_LIGHTING,     GL_SCISSOR_TEST,    GL_BLEND,           GL_ALPHA_TEST,
                           GL_DEPTH_TEST,   GL_STENCIL_TEST,    GL_COLOR_LOGIC_OP,  GL_CULL_FACE,
                           GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
                           GL_POLYGON_OFFSET_POINT, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_LINE_STIPPLE, GL_NORMALIZE};
    // Every switch is set to the same side and every value away from the group's defaults, so any
    // state apply sets shows up as a change whichever way the switches started.
    for (GLenum cap : caps) on ? glEnable(cap) : glDisable(cap);
    glShadeModel(on ? GL_FLAT : GL_SMOOTH);
    glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
    glAlphaFunc(GL_NOTEQUAL, 0.25f);
    glDepthFunc(GL_GEQUAL);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    glStencilFunc(GL_LESS, 3, 0xff);
    glStencilOp(GL_INVERT, GL_INCR, GL_DECR);
    glLogicOp(GL_NAND);
    glCullFace(GL_FRONT_AND_BACK);
    glColorMask(on, !on, on, !on);
    // Offset 0, widths and sizes of 2 and stipple (2, 0x00ff) differ from the group's defaults of
    // 1, 1, 1 and (1, 0), so the always-set values become visible.
    glPolygonOffset(0, 0);
    glLineWidth(2);
    glPointSize(2);
    glLineStipple(2, 0x00ff);
    const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    RenderGroupC group(nullptr, 0);
    all_na(group);
    const GlStateC before = read_gl_state();
    group.eval(0);
    group.apply();
    // Only fields without an N/A choice remain: ambient, line width, point size, the two offset
    // values and the two stipple values.
    const GlStateC expected = {{"ambient", {0.2f, 0.2f, 0.2f, 1}}, {"line width", {1}},
                               {"point size", {1}},                {"offset factor", {1}},
                               {"offset units", {1}},              {"stipple factor", {1}},
                               {"stipple pattern", {0}}};
    EXPECT_EQ(describe(changed(before, read_gl_state())), describe(expected));
  }
}

TEST_F(RenderGroupGLTest, BlendFactorsOfDestinationAlphaAreOverwrittenInTheCache) {
  RenderGroupC group(nullptr, 0);
  set_field(group, RENDER_SRC_BLEND, 7);
  group.eval(0);
  // Choice 7 evaluates to GL_DST_ALPHA.
  EXPECT_EQ(group.get_state().m_i32SrcBlend, GL_DST_ALPHA);
  group.apply();
  // apply writes GL_ONE back into the cached state itself. The default destination factor, choice
  // 5, stays GL_ONE_MINUS_SRC_ALPHA.
  EXPECT_EQ(group.get_state().m_i32SrcBlend, GL_ONE);
  EXPECT_EQ(group.get_state().m_i32DstBlend, GL_ONE_MINUS_SRC_ALPHA);
}

// Stored switches count as signed bytes: 256 is 0 (off), 255 is -1 (leave
// the state as it is), and any other value but 0 is on. Loaded values are
// not clamped to the parameter's range again. Each switch kind runs from a
// GL state first off, then on; "Clear Color Buffer" is on when the frame
// shows its red.
TEST_F(RenderGroupGLTest, StoredSwitchesActAsSignedBytes) {
  // One kind of stored switch: its chunk id, a setter that turns the GL state on or off before
  // apply, and a reader that reports it afterwards.
  struct KindC {
    const char* m_sName;
    uint32_t m_ui32Chunk;
    void (*m_pSet)(bool on);
    bool (*m_pRead)(OpenGLDeviceC& device);
  };
  const KindC lighting{"Lighting", 0x5000, [](bool on) { on ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING); },
                       [](OpenGLDeviceC&) { return glIsEnabled(GL_LIGHTING) == GL_TRUE; }};
  const KindC depth_test{"Depth Test", 0x9006,
                         [](bool on) { on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); },
                         [](OpenGLDeviceC&) { return glIsEnabled(GL_DEPTH_TEST) == GL_TRUE; }};
  const KindC flat_model{"Flat Model", 0x7000, [](bool on) { glShadeModel(on ? GL_FLAT : GL_SMOOTH); },
                         [](OpenGLDeviceC&) {
                           GLint model = 0;
                           glGetIntegerv(GL_SHADE_MODEL, &model);
                           return model == GL_FLAT;
                         }};
  // The clear kind has no GL switch to read. Its setter fills the whole window, red for on or blue
  // for off, with the scissor test off, and its reader looks for red at the centre.
  const KindC clear_color{"Clear Color Buffer", 0x9024,
                          [](bool on) {
                            glDisable(GL_SCISSOR_TEST);
                            on ? glClearColor(1, 0, 0, 1) : glClearColor(0, 0, 1, 1);
                            glClear(GL_COLOR_BUFFER_BIT);
                          },
                          [](OpenGLDeviceC& device) { return read_frame(device).at(32, 24) == RED; }};
  // Expected reads per stored value: 256 acts as 0, so a switch turns its state off and the clear
  // leaves the frame as it was. 255 acts as -1, which leaves a switch alone, but the clear switch
  // has no N/A choice, so it clears. 2 and -2 act as on.
  struct CaseC {
    const KindC* m_pKind;
    int32_t m_i32Stored;
    bool m_bFromOff;  // the state read back after apply, from off
    bool m_bFromOn;   // and from on
  } cases[] = {
      {&lighting, 256, false, false},   {&lighting, 255, false, true},   {&lighting, 2, true, true},
      {&lighting, -2, true, true},      {&depth_test, 256, false, false}, {&depth_test, 255, false, true},
      {&depth_test, 2, true, true},     {&flat_model, 256, false, false}, {&flat_model, 255, false, true},
      {&flat_model, -2, true, true},    {&clear_color, 256, false, true}, {&clear_color, 255, true, true},
      {&clear_color, 2, true, true},    {&clear_color, -2, true, true},
  };
  for (const CaseC& c : cases) {
    for (const bool from_on : {false, true}) {
      SCOPED_TRACE(std::string(c.m_pKind->m_sName) + " stored " + std::to_string(c.m_i32Stored) +
                   (from_on ? ", from on" : ", from off"));
      RenderGroupC group(nullptr, 0);
      all_na(group);
      // A red clear colour makes a clear from the colour field visible at the centre.
      set_color(group, RENDER_COLOR_VALUE, {1, 0, 0, 1});
      ByteBuilderC payload;
      payload.chunk(c.m_pKind->m_ui32Chunk, 2, int_param_chunks(c.m_i32Stored, -1, 1));
      ASSERT_TRUE(status_succeeded(load_group(group, payload)));
      // The GL state is set after the load and before eval, clear_buffers and apply, so only the
      // stored switch can move it.
      c.m_pKind->m_pSet(from_on);
      group.eval(0);
      group.clear_buffers();
      group.apply();
      EXPECT_EQ(c.m_pKind->m_pRead(m_rDevice), from_on ? c.m_bFromOn : c.m_bFromOff);
    }
  }
}

// ---- drawing ---------------------------------------------------------------

// A 64 x 48 window over a layout of the same size: one pixel a unit.
class RenderGroupFrameTest : public RenderGroupGLTest {
 protected:
  void SetUp() override {
    RenderGroupGLTest::SetUp();
    // A fatal failure in the base SetUp means there is no window, so no frame is begun.
    if (HasFatalFailure()) return;
    begin_frame(m_rDevice, {0, 0, 1, 1});  // blue background, depth 1, stencil 0
  }
  void TearDown() override { end_frame(m_rDevice); }

  // The effect's box (16, 8)-(48, 40) through the viewport: projection and scissor.
  void place_effect() {
    // Using the box edges as coordinates gives one unit a pixel, so the scissor box is x 16, y 8,
    // 32 x 32.
    viewport_of(m_rDevice)->set_ortho(m_rBox, m_rBox.min.x, m_rBox.max.x, m_rBox.max.y, m_rBox.min.y, -1, 1);
  }

  const Rect2C m_rBox = box(16, 8, 48, 40);
};

// Starts at -1, outside the 0..1 depth range, so a read that stores nothing cannot pass.
float depth_at(int x, int y) {
  float d = -1;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
  return d;
}

// Reads one pixel's stencil value as a byte.
int stencil_at(int x, int y) {
  GLubyte s = 0;
  glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
  return s;
}

TEST_F(RenderGroupFrameTest, ClearsOnlyInsideTheEffectsScissorBox) {
  RenderGroupC group(nullptr, 0);
  set_field(group, RENDER_CLEAR_COLOR_BUFFER, 1);
  set_color(group, RENDER_COLOR_VALUE, {1, 0, 0, 1});
  set_field(group, RENDER_DEPTH_VALUE, 0.25f);  // "Clear Depth Buffer" is on by default
  set_field(group, RENDER_CLEAR_STENCIL_BUFFER, 1);
  set_field(group, RENDER_STENCIL_VALUE, 6);
  group.eval(0);
  place_effect();
  group.clear_buffers();
  const FrameC f = read_frame(m_rDevice);
  // Rows 8 and 39, columns 16 to 47, are the box's first and last pixels. Rows 7 and 40 and
  // columns 15 and 48 lie just outside it.
  EXPECT_TRUE(row_is(f, 8, 16, 48, RED));
  EXPECT_TRUE(row_is(f, 39, 16, 48, RED));
  EXPECT_TRUE(column_is(f, 15, 0, 48, BLUE));
  EXPECT_TRUE(column_is(f, 48, 0, 48, BLUE));
  EXPECT_TRUE(row_is(f, 7, 0, 64, BLUE));
  EXPECT_TRUE(row_is(f, 40, 0, 64, BLUE));
  // Depth and stencil are cleared in the same box: 0.25 and 6 inside, the frame's 1 and 0 outside.
  EXPECT_NEAR(depth_at(20, 20), 0.25f, 1e-4);
  EXPECT_NEAR(depth_at(5, 20), 1.0f, 1e-4);
  EXPECT_EQ(stencil_at(20, 20), 6);
  EXPECT_EQ(stencil_at(5, 20), 0);
  // The scissor test stays on after the clear.
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(RenderGroupFrameTest, NothingSelectedClearsNothing) {
  RenderGroupC group(nullptr, 0);
  // Colour and stencil clears are off by default. With depth off too, the red and 0.25 set here
  // never reach the frame.
  set_field(group, RENDER_CLEAR_DEPTH_BUFFER, 0);
  set_color(group, RENDER_COLOR_VALUE, {1, 0, 0, 1});
  set_field(group, RENDER_DEPTH_VALUE, 0.25f);
  group.eval(0);
  place_effect();
  group.clear_buffers();
  const FrameC f = read_frame(m_rDevice);
  EXPECT_EQ(f.at(20, 20), BLUE);
  EXPECT_NEAR(depth_at(20, 20), 1.0f, 1e-4);
}

// A counter-clockwise quad over the whole box, white.
void draw_box_quad(const Rect2C& r) {
  // Going from (min x, min y) around to (min x, max y), the vertices turn counter-clockwise in
  // GL's y-up window, so the quad is front-facing by default.
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glVertex2f(r.min.x, r.min.y);
  glVertex2f(r.max.x, r.min.y);
  glVertex2f(r.max.x, r.max.y);
  glVertex2f(r.min.x, r.max.y);
  glEnd();
}

TEST_F(RenderGroupFrameTest, DefaultCullingHidesCounterClockwiseGeometry) {
  struct Case {
    int32_t culling;
    RgbC centre;
  };
  // Culling 1 culls front faces, so the quad vanishes and blue shows; 0 culls back faces, so the
  // white quad stays. Cull Face defaults to on.
  for (const Case c : {Case{1, BLUE}, Case{0, WHITE}}) {
    SCOPED_TRACE(c.culling);
    RenderGroupC group(nullptr, 0);
    set_field(group, RENDER_CULLING, static_cast<float>(c.culling));
    group.eval(0);
    place_effect();
    group.clear_buffers();
    group.apply();
    draw_box_quad(m_rBox);
    EXPECT_EQ(read_frame(m_rDevice).at(32, 24), c.centre);
  }
}

// Blending on with the default factors (source alpha, one minus source
// alpha); the default scissor switch is off, so the quad covers the layout.
TEST_F(RenderGroupFrameTest, BlendingWithoutScissorCoversTheLayout) {
  RenderGroupC group(nullptr, 0);
  // Cull Face is turned off so the quad's winding cannot hide it.
  set_field(group, RENDER_CULL_FACE, 0);
  set_field(group, RENDER_BLENDING, 1);
  group.eval(0);
  place_effect();
  group.clear_buffers();
  group.apply();
  glColor4f(1, 1, 1, 0.5f);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(64, 0);
  glVertex2f(64, 48);
  glVertex2f(0, 48);
  glEnd();
  const FrameC f = read_frame(m_rDevice);
  const RgbC mid = f.at(32, 24);
  // Half-alpha white over blue gives red 255 x 0.5 + 0 x 0.5 ≈ 128 and blue 255 x 0.5 + 255 x 0.5
  // = 255.
  EXPECT_NEAR(mid.r, 128, 2);
  EXPECT_NEAR(mid.b, 255, 1);
  // Pixel (2, 2) lies outside the effect box, yet with the scissor switch off the quad reaches it
  // too.
  EXPECT_EQ(f.at(2, 2), mid);  // no scissor
}

}  // namespace
