/*
 * Holds an imported scene and moves it in and out of the chunk form. load reads chunks into the
 * owned lists and attaches each node through the temporary m_rLoadPlaces and m_rLoadNodes tables,
 * which are filled and cleared within that call. save writes the same chunks with mesh 0 left out.
 * take_parsed swaps in a text import's result. The reference-file list and node-name table are
 * caches, rebuilt on request after anything resets m_bRefsBuilt or m_pNames.
 */
#include "asx/asx_scene.h"

#include <cmath>
#include <cstdio>

#include "asx/asx_object.h"
#include "asx/asx_object_kinds.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "platform/debug_output.h"
#include "plugin/builtin_class_info.h"
#include "timeline/time_base.h"

namespace {

constexpr uint32_t CHUNK_HEAD = 0x1000;
constexpr uint32_t CHUNK_OBJECT = 0x2000;
constexpr uint32_t CHUNK_CAMERA = 0x3000;
constexpr uint32_t CHUNK_LIGHT = 0x4000;
constexpr uint32_t CHUNK_MATERIAL = 0x5000;
constexpr uint32_t CHUNK_CAMERA_NODE = 0x6000;
constexpr uint32_t CHUNK_MESH = 0x7000;
// The longest path the head chunk writes.
constexpr size_t PATH_MAX_LENGTH = 255;

// get_info writes here, so each call overwrites the text an earlier caller got.
char g_acInfo[256];

// Appends the node and then its subtrees, depth first, in child order.
void collect_pre_order(AsxNodeC* node, std::vector<AsxNodeC*>& out) {
  out.push_back(node);
  for (int i = 0; i < node->get_child_count(); ++i) collect_pre_order(node->get_child(i), out);
}

// first skips leading entries; save passes 1 so the constructor's mesh 0 is not stored.
template <class ListT>
void save_each(ChunkWriterC* writer, uint32_t id, const ListT& list, size_t first = 0) {
  for (size_t i = first; i < list.size(); ++i) {
    writer->begin_chunk(id, 1);
    list[i]->save(writer);
    writer->end_chunk();
  }
}

// Loads a new T into `list`; it stays there (with what it read) on failure.
template <class T, class ListT>
uint32_t load_into(ChunkReaderC* reader, ListT& list, AsxSceneC* scene) {
  // The object is listed before loading, so a failed load still leaves it owned by the scene. Any
  // succeeding status is reported as STATUS_OK.
  T* object = new T();
  if constexpr (std::is_base_of_v<AsxNodeC, T>) object->set_scene(scene);
  list.push_back(object);
  const uint32_t status = object->load(reader);
  return status_succeeded(status) ? STATUS_OK : status;
}

}  // namespace

// Mesh 0 is the empty mesh that get_mesh falls back to, so the list is never empty.
AsxSceneC::AsxSceneC() { m_rMeshes.push_back(new AsxMeshC()); }

AsxSceneC::~AsxSceneC() { destroy_contents(); }

// What the lists own goes (nodes first: they point at the rest).
void AsxSceneC::destroy_contents() {
  m_rRoots.clear();
  m_rCameras.clear();
  m_rLights.clear();
  m_rMaterials.clear();
  m_rMeshes.clear();
}

void AsxSceneC::share_from(const EditObjectC* other) {
  // The cast assumes `other` is a scene. The name table is dropped so it is rebuilt over the
  // shared roots, while the reference list and its built flag are copied as they stand.
  const auto* o = static_cast<const AsxSceneC*>(other);
  if (o == this) return;
  m_sPath = o->m_sPath;
  m_bRefsBuilt = o->m_bRefsBuilt;
  m_pNames.reset();
  m_rRefFiles = o->m_rRefFiles;
  // The mesh 0 the copy was made with goes with the rest of its own.
  m_rRoots.share(o->m_rRoots);
  m_rCameras.share(o->m_rCameras);
  m_rLights.share(o->m_rLights);
  m_rMaterials.share(o->m_rMaterials);
  m_rMeshes.share(o->m_rMeshes);
  m_i32FrameSpeed = o->m_i32FrameSpeed;
  m_i32TicksPerFrame = o->m_i32TicksPerFrame;
  m_i32FirstFrame = o->m_i32FirstFrame;
  m_i32LastFrame = o->m_i32LastFrame;
}

// ---- importable answers ------------------------------------------------------

void AsxSceneC::build_refs(const AsxNodeC* node) const {
  // The node's own references come before its children's, giving the pre-order the header
  // describes.
  for (int i = 0; i < node->get_file_ref_count(); ++i) m_rRefFiles.push_back(node->get_file_ref(i));
  if (node->get_type() == ASX_TYPE_OBJECT) {
    const auto* object = static_cast<const AsxObjectC*>(node);
    // get_material answers null for an index outside the list, so an object without a valid
    // material adds nothing.
    const AsxMaterialC* material = get_material(object->get_material_index());
    if (material && material->get_texture_file()) m_rRefFiles.push_back(material->get_texture_file());
  }
  for (int i = 0; i < node->get_child_count(); ++i) build_refs(node->get_child(i));
}

const AsxNodeNamesC& AsxSceneC::get_node_names() const {
  // Built once and kept until an import, load, renumbering or added root resets it.
  if (!m_pNames) m_pNames = std::make_unique<AsxNodeNamesC>(m_rRoots);
  return *m_pNames;
}

int AsxSceneC::get_reference_file_count() const {
  // The list is rebuilt from scratch only when the flag is cleared, so stale entries do not pile
  // up.
  if (!m_bRefsBuilt) {
    m_rRefFiles.clear();
    for (const AsxNodeC* root : m_rRoots) build_refs(root);
    m_bRefsBuilt = true;
  }
  return static_cast<int>(m_rRefFiles.size());
}

FileHandleC* AsxSceneC::get_reference_file(int index) const {
  // Out-of-range indices answer null; the count call also builds the list first.
  return index >= 0 && index < get_reference_file_count() ? m_rRefFiles[static_cast<size_t>(index)] : nullptr;
}

ClassFamilyIdC AsxSceneC::get_family_id() const { return ClassFamilyIdC(FAMILY_SCENE_DATA); }

ClassKeyC AsxSceneC::get_class_id() const { return PluginClass::ASX_SCENE_IMPORTER_CLASS_INFO.m_rClassId; }

ClassKeyC AsxSceneC::get_default_effect() const { return ASX_PLAYER_EFFECT_CLASS_ID; }

const char* AsxSceneC::get_info() {
  std::snprintf(g_acInfo, sizeof g_acInfo, "%d nodes, %d meshes, %d cameras, %d materials, %d lights",
                get_root_count(), get_mesh_count(), get_camera_count(), get_material_count(), get_light_count());
  return g_acInfo;
}

int AsxSceneC::get_duration(TimeBaseC* time_base) {
  if (!time_base) return 0;
  // The frame difference is taken in double, so extreme frame numbers cannot overflow int32.
  const double ticks = time_base->to_ticks(static_cast<double>(m_i32LastFrame) - m_i32FirstFrame, m_i32FrameSpeed);
  // Out-of-range results (no frame speed, absurd frames) give no length.
  if (!std::isfinite(ticks) || ticks >= 2147483648.0 || ticks <= -2147483649.0) return 0;
  return static_cast<int>(std::trunc(ticks));
}

void AsxSceneC::get_timing(int32_t* frame_speed, int32_t* ticks_per_frame, int32_t* first_frame,
                           int32_t* last_frame) const {
  if (frame_speed) *frame_speed = m_i32FrameSpeed;
  if (ticks_per_frame) *ticks_per_frame = m_i32TicksPerFrame;
  if (first_frame) *first_frame = m_i32FirstFrame;
  if (last_frame) *last_frame = m_i32LastFrame;
}

void AsxSceneC::set_timing(int32_t frame_speed, int32_t ticks_per_frame, int32_t first_frame, int32_t last_frame) {
  m_i32FrameSpeed = frame_speed;
  m_i32TicksPerFrame = ticks_per_frame;
  m_i32FirstFrame = first_frame;
  m_i32LastFrame = last_frame;
}

// ---- node numbering ------------------------------------------------------------

AsxNodeC* AsxSceneC::find_node_by_index(AsxNodeC* node, int32_t index) {
  // The node itself is tested before its children, so the pre-order first match wins.
  if (!node) return nullptr;
  if (node->get_index() == index) return node;
  for (int i = 0; i < node->get_child_count(); ++i) {
    if (AsxNodeC* found = find_node_by_index(node->get_child(i), index)) return found;
  }
  return nullptr;
}

void AsxSceneC::number_nodes(AsxNodeC* node, int32_t& counter) {
  // The counter is taken before it advances, so a node is always numbered below its descendants.
  node->set_index(counter++);
  node->set_scene(this);
  for (int i = 0; i < node->get_child_count(); ++i) number_nodes(node->get_child(i), counter);
}

void AsxSceneC::number_all_nodes() {
  int32_t counter = 0;
  for (AsxNodeC* root : m_rRoots) number_nodes(root, counter);
  // New numbers and scene pointers invalidate both caches.
  m_bRefsBuilt = false;
  m_pNames.reset();
}

void AsxSceneC::take_parsed(AsxSceneC& parsed, const std::string& path, bool file_attributes, bool renumber) {
  // The swap is skipped when the scene has no nodes yet, as on a first import.
  if (!file_attributes && !m_rRoots.empty()) {
    std::vector<AsxNodeC*> old_nodes;
    std::vector<AsxNodeC*> new_nodes;
    for (AsxNodeC* root : m_rRoots) collect_pre_order(root, old_nodes);
    for (AsxNodeC* root : parsed.m_rRoots) collect_pre_order(root, new_nodes);
    for (AsxNodeC* old_node : old_nodes) {
      for (AsxNodeC* new_node : new_nodes) {
        // A new node takes the first name match in pre-order; the break stops further swaps for
        // this old node.
        if (new_node->get_name() == old_node->get_name()) {
          new_node->swap_attribute_group(*old_node);
          break;
        }
      }
    }
  }
  // The old nodes are deleted only after the swap, taking the new nodes' original attributes with
  // them.
  destroy_contents();
  m_rMaterials = std::move(parsed.m_rMaterials);
  m_rMeshes = std::move(parsed.m_rMeshes);
  m_rRoots = std::move(parsed.m_rRoots);
  m_rCameras = std::move(parsed.m_rCameras);
  m_rLights = std::move(parsed.m_rLights);
  // `parsed` gets a fresh empty mesh, so it still has a mesh 0 of its own.
  parsed.m_rMeshes.push_back(new AsxMeshC());
  // Keeps mesh 0 present when `parsed` had no meshes, so get_mesh's fallback stays valid.
  if (m_rMeshes.empty()) m_rMeshes.push_back(new AsxMeshC());
  set_timing(parsed.m_i32FrameSpeed, parsed.m_i32TicksPerFrame, parsed.m_i32FirstFrame, parsed.m_i32LastFrame);
  m_sPath = path;
  if (renumber) {
    number_all_nodes();
  } else {
    // Stored numbers are kept, but every node still needs this scene as its owner, and the caches
    // must go.
    std::vector<AsxNodeC*> nodes;
    for (AsxNodeC* root : m_rRoots) collect_pre_order(root, nodes);
    for (AsxNodeC* node : nodes) node->set_scene(this);
    m_bRefsBuilt = false;
    m_pNames.reset();
  }
  // Cameras and lights pointed at the scene they were made in.
  for (AsxCameraC* camera : m_rCameras) camera->set_scene(this);
  for (AsxLightC* light : m_rLights) light->set_scene(this);
}

// ---- storage ---------------------------------------------------------------------

void AsxSceneC::save_node(ChunkWriterC* writer, AsxNodeC* node, int32_t parent) {
  // Objects write their kind byte before the numbers, so load can pick the class before the node
  // exists.
  if (node->get_type() == ASX_TYPE_OBJECT) {
    writer->begin_chunk(CHUNK_OBJECT, 2);
    writer->write_u8(node->get_kind());
    writer->write_i32(parent);
    writer->write_i32(node->get_index());
    node->save(writer);
    writer->end_chunk();
  } else if (node->get_type() == ASX_TYPE_CAMERA_NODE) {
    writer->begin_chunk(CHUNK_CAMERA_NODE, 1);
    writer->write_i32(parent);
    writer->write_i32(node->get_index());
    node->save(writer);
    writer->end_chunk();
  }
  // Children of a node of any other type are still written, naming that node's index as their
  // parent.
  for (int i = 0; i < node->get_child_count(); ++i) save_node(writer, node->get_child(i), node->get_index());
}

uint32_t AsxSceneC::save(ChunkWriterC* writer) {
  // The head goes first, so path and timing are read before any node.
  writer->begin_chunk(CHUNK_HEAD, 1);
  writer->write_string(m_sPath, PATH_MAX_LENGTH);
  for (int32_t v : {m_i32FrameSpeed, m_i32TicksPerFrame, m_i32FirstFrame, m_i32LastFrame}) writer->write_i32(v);
  writer->end_chunk();
  save_each(writer, CHUNK_CAMERA, m_rCameras);
  save_each(writer, CHUNK_MATERIAL, m_rMaterials);
  // load appends to a list that already holds mesh 0, so stored mesh k lands at index k again.
  save_each(writer, CHUNK_MESH, m_rMeshes, 1);
  save_each(writer, CHUNK_LIGHT, m_rLights);
  // Roots are written with parent -1, which attach treats as no parent.
  for (AsxNodeC* root : m_rRoots) save_node(writer, root, -1);
  return writer->get_status();
}

void AsxSceneC::attach(AsxNodeC* node, int32_t parent) {
  // The parent is the first node in depth-first order with that number, so duplicate numbers
  // resolve to the earliest.
  AsxNodeC* found = parent != -1 ? m_rLoadNodes.find(parent) : nullptr;
  if (found) {
    // For example, a parent at depth 1022 can take a child at 1023, but a parent at depth 1023
    // cannot.
    if (m_rLoadPlaces.depth(found) + 1 < ASX_MAX_TREE_DEPTH) {
      found->add_child(node);
      m_rLoadPlaces.place(node, found);
      m_rLoadNodes.offer(node->get_index(), node, m_rLoadPlaces);
      return;
    }
    debug_printf("ASX scene: node %d is too deep below node %d; kept as a root\n", node->get_index(), parent);
  }
  // Roots and nodes over the depth limit land here, and are registered so later chunks can name
  // them as parents.
  m_rRoots.push_back(node);
  m_rLoadPlaces.place(node, nullptr);
  m_rLoadNodes.offer(node->get_index(), node, m_rLoadPlaces);
}

namespace {
// Version 2 objects lead with their kind byte, which picks the class.
AsxObjectC* new_object_of_stored_kind(ChunkReaderC* reader) {
  // If the byte cannot be read, kind 0 makes a plain object, and the following number reads in
  // load_node report the failure.
  uint8_t kind = 0;
  reader->read_u8(kind);
  return create_object_of_kind(kind);
}
}  // namespace

uint32_t AsxSceneC::load_node(ChunkReaderC* reader, AsxNodeC* node) {
  node->set_scene(this);
  int32_t parent = -1;
  int32_t own = 0;
  reader->read_i32(parent);
  // Without its own number the node cannot be attached, so it is deleted and the reader's status
  // returned.
  if (reader->read_i32(own) != STATUS_OK) {
    delete node;
    return reader->get_status();
  }
  // The node joins the tree before loading, so what it read stays in the
  // scene even when its load fails.
  node->set_index(own);
  attach(node, parent);
  const uint32_t status = node->load(reader);
  // Restores the stored number in case the node's own load changed it.
  node->set_index(own);
  return status_succeeded(status) ? STATUS_OK : status;
}

uint32_t AsxSceneC::load(ChunkReaderC* reader) {
  m_bRefsBuilt = false;
  m_pNames.reset();
  m_rLoadPlaces.clear();
  m_rLoadNodes.clear();
  // Nodes already in the scene are entered first, so appended chunks can attach below them.
  m_rLoadPlaces.place_trees(m_rRoots.items());
  std::vector<AsxNodeC*> present;
  for (AsxNodeC* root : m_rRoots) collect_pre_order(root, present);
  for (AsxNodeC* node : present) m_rLoadNodes.offer(node->get_index(), node, m_rLoadPlaces);
  const uint32_t status = read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    switch (id) {
      case CHUNK_HEAD: {
        // Unknown versions of every chunk are skipped with STATUS_OK, as are unknown chunk ids.
        if (version != 1) return STATUS_OK;
        std::string path;
        int32_t timing[4] = {};
        reader->read_string(path);
        for (int32_t& v : timing) reader->read_i32(v);
        // A short head leaves the path and timing as they were.
        if (reader->get_status() != STATUS_OK) return reader->get_status();
        m_sPath = std::move(path);
        set_timing(timing[0], timing[1], timing[2], timing[3]);
        return STATUS_OK;
      }
      case CHUNK_CAMERA:
        return version == 1 ? load_into<AsxCameraC>(reader, m_rCameras, this) : STATUS_OK;
      case CHUNK_MATERIAL:
        return version == 1 ? load_into<AsxMaterialC>(reader, m_rMaterials, this) : STATUS_OK;
      case CHUNK_MESH:
        return version == 1 ? load_into<AsxMeshC>(reader, m_rMeshes, this) : STATUS_OK;
      case CHUNK_LIGHT:
        return version == 1 ? load_into<AsxLightC>(reader, m_rLights, this) : STATUS_OK;
      case CHUNK_OBJECT:
        if (version != 1 && version != 2) return STATUS_OK;
        // Version 1 objects carry no kind byte and are always plain objects.
        return load_node(reader, version == 2 ? new_object_of_stored_kind(reader) : new AsxObjectC());
      case CHUNK_CAMERA_NODE:
        return version == 1 ? load_node(reader, new AsxCameraNodeC()) : STATUS_OK;
      default:
        return STATUS_OK;
    }
  });
  // The tables hold raw node pointers for this load only, so they are emptied before returning.
  m_rLoadPlaces.clear();
  m_rLoadNodes.clear();
  return status;
}

namespace PluginClass {
SimpleClassDescC<AsxSceneC> ASX_SCENE_IMPORTER_DESC{ASX_SCENE_IMPORTER_CLASS_INFO};
}  // namespace PluginClass
