#include "plasma_group.h"

#include <algorithm>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "math/color.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/parameter.h"
#include "param/vector_param.h"

namespace {

constexpr const char* GROUP_NAMES[PLASMA_GROUP_COUNT] = {"Transform", "Attributes", "Ripple", "Warp", "Rotation"};

// Style bits the editor reads; opaque here.
constexpr uint32_t STYLE_PLAIN = 1;
constexpr uint32_t STYLE_CENTER = 1281;

const char* group_name(int32_t group_id) {
  return group_id >= 0 && group_id < PLASMA_GROUP_COUNT ? GROUP_NAMES[group_id] : "";
}

const Vec2C NO_LIMIT{0, 0};

}  // namespace

PlasmaGroupC::PlasmaGroupC(EffectC* effect, int32_t group_id) : ParamGroupC(effect, group_name(group_id), group_id) {
  switch (group_id) {
    case PLASMA_GROUP_TRANSFORM:
      add_member(new Vec2ParamC(this, "Position", {0, 0}, 1, 129, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x2000, 0);
      add_member(new Vec2ParamC(this, "Pivot", {0, 0}, 2, 769, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000, 1);
      add_member(new FloatParamC(this, "Rotation", 0, 3, 65, true, 0, 0, 1), 0x4000, 2);
      add_member(new Vec2ParamC(this, "Scale", {1, 1}, 4, 33, true, NO_LIMIT, NO_LIMIT, 0.01f), 0x5000, 3);
      break;
    case PLASMA_GROUP_ATTRIBUTES: {
      add_member(new ColorParamC(this, "Color", RgbaColorC(1, 1, 1, 1), 5, 16, true), 0x2000, 1);
      add_member(new FileParamC(this, "Image", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 9, 8, true), 0x4000, 4);
      auto* mode = new IntParamC(this, "Render mode", PLASMA_RENDER_NORMAL, 7, 2, true, 0, 2, 1);
      mode->add_label(PLASMA_RENDER_NORMAL, "Normal");
      mode->add_label(PLASMA_RENDER_ADD, "Add");
      mode->add_label(PLASMA_RENDER_MULT, "Mult");
      add_member(mode, 0x3000, 2);
      // "Tile" and "Size" share an id; their chunks tell them apart.
      add_member(new Vec2ParamC(this, "Tile", {1, 1}, 6, STYLE_PLAIN, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x5000, 3);
      add_member(new Vec2ParamC(this, "Size", {320, 240}, 6, STYLE_PLAIN, true, NO_LIMIT, NO_LIMIT, 1), 0x6000, 0);
      break;
    }
    case PLASMA_GROUP_RIPPLE:
      add_member(new FloatParamC(this, "Amount", 30, 1, STYLE_PLAIN, true, 0, 100, 1), 0x2000, 0);
      add_member(new Vec2ParamC(this, "Center", {0, 0}, 2, STYLE_CENTER, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000, 1);
      add_member(new FloatParamC(this, "Frequence", 30, 3, STYLE_PLAIN, true, 0, 100, 1), 0x4000, 2);
      add_member(new FloatParamC(this, "Speed", 30, 4, STYLE_PLAIN, true, -100, 100, 1), 0x5000, 3);
      break;
    case PLASMA_GROUP_WARP:
      add_member(new Vec2ParamC(this, "Amount", {30, 30}, 1, STYLE_PLAIN, true, {0, 0}, {100, 100}, 1), 0x2000, 0);
      add_member(new Vec2ParamC(this, "Center", {0, 0}, 2, STYLE_CENTER, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000, 1);
      add_member(new Vec2ParamC(this, "Frequence", {30, 30}, 3, STYLE_PLAIN, true, {0, 0}, {100, 100}, 1), 0x4000,
                 2);
      add_member(new Vec2ParamC(this, "Speed", {30, 30}, 4, STYLE_PLAIN, true, {-100, -100}, {100, 100}, 1), 0x5000,
                 3);
      break;
    case PLASMA_GROUP_ROTATION:
      add_member(new FloatParamC(this, "Amount", 30, 1, STYLE_PLAIN, true, 0, 100, 1), 0x2000, 0);
      add_member(new Vec2ParamC(this, "Center", {0, 0}, 2, STYLE_CENTER, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000, 1);
      add_member(new Vec2ParamC(this, "Speed", {30, 30}, 4, STYLE_PLAIN, true, {-100, -100}, {100, 100}, 1), 0x4000,
                 2);
      break;
    default:
      break;
  }
}

PlasmaGroupC::~PlasmaGroupC() {
  if (m_bOwnsMembers) release_members();
}

void PlasmaGroupC::add_member(ParameterC* param, uint32_t chunk, int editor_index) {
  m_vMembers.push_back({param, chunk, editor_index});
}

void PlasmaGroupC::release_members() {
  for (MemberC& member : m_vMembers) member.m_pParam->release();
  m_vMembers.clear();
}

PlasmaGroupC* PlasmaGroupC::create() const { return new PlasmaGroupC(get_effect(), get_group_id()); }

void PlasmaGroupC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const PlasmaGroupC*>(other);
  if (o == this) return;
  ParamGroupC::copy_from(other);
  // Members are copied in place, so pointers into this group stay valid; a
  // group of another layout copies only the members that line up.
  const size_t count = std::min(m_vMembers.size(), o->m_vMembers.size());
  for (size_t i = 0; i < count; ++i) {
    ParameterC* mine = m_vMembers[i].m_pParam;
    const ParameterC* theirs = o->m_vMembers[i].m_pParam;
    if (mine->get_type() != theirs->get_type()) continue;
    mine->copy_from(theirs);
    mine->set_parent(this);
  }
}

void PlasmaGroupC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const PlasmaGroupC*>(other);
  if (o == this) return;
  ParamGroupC::copy_from(other);
  if (!m_vMembers.empty() && !o->m_vMembers.empty() && m_vMembers[0].m_pParam == o->m_vMembers[0].m_pParam) return;
  // The members this group was made with are dropped for the other's.
  if (m_bOwnsMembers) release_members();
  m_vMembers = o->m_vMembers;
  m_bOwnsMembers = !is_undo_copy();
}

ParameterC* PlasmaGroupC::get_param(int index) const {
  for (const MemberC& member : m_vMembers) {
    if (member.m_i32EditorIndex == index) return member.m_pParam;
  }
  return nullptr;
}

ParameterC* PlasmaGroupC::get_member(int slot) const {
  return slot >= 0 && slot < get_param_count() ? m_vMembers[static_cast<size_t>(slot)].m_pParam : nullptr;
}

uint32_t PlasmaGroupC::save(ChunkWriterC* writer) {
  save_head(writer, 1);
  for (const MemberC& member : m_vMembers) {
    writer->begin_chunk(member.m_ui32Chunk, 1);
    member.m_pParam->save(writer);
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t PlasmaGroupC::load(ChunkReaderC* reader) {
  const uint32_t status = read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    if (version != 1) return STATUS_OK;
    if (id == GROUP_CHUNK_HEAD) return load_head(reader);
    for (const MemberC& member : m_vMembers) {
      if (member.m_ui32Chunk == id) return member.m_pParam->load(reader);
    }
    return STATUS_OK;
  });
  return status == STATUS_OK ? STATUS_END : status;
}
