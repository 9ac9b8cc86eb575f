// The plain object's drawing operations: its vertex array from the mesh.
#include "asx/asx_object.h"
#include "asx/asx_scene.h"
#include "asx_render/asx_draw_context.h"

AsxMeshC* AsxObjectC::get_mesh() const { return get_scene() ? get_scene()->get_mesh(get_mesh_index()) : nullptr; }

void AsxObjectC::update_array(const AsxDrawContextC& dc) {
  if (!m_bArrayDirty && !is_morph_dirty()) return;
  if (!m_rArray.exists()) build_array();
  fill_array(dc);
  m_bArrayDirty = false;
}

void AsxObjectC::draw_array(const AsxDrawContextC&) { m_rArray.draw(); }

void AsxObjectC::build_array() {
  free_array();
  if (const AsxMeshC* mesh = get_mesh()) m_rArray.build_for_mesh(*mesh);
}

void AsxObjectC::free_array() {
  m_rArray.release();
  // What is freed is built again on the next update.
  m_bArrayDirty = true;
}

void AsxObjectC::fill_array(const AsxDrawContextC&) {
  if (const AsxMeshC* mesh = get_mesh()) m_rArray.fill_from_mesh(*mesh);
}
