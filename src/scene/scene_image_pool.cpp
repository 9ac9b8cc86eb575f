/*
 * Keeps a process-wide list of pools, one per device list, with a mutex guarding lookup, counting
 * and removal. Each pool holds its member files and a table of entries, one per distinct
 * power-of-two texture size. rebuild gives each member an entry index and carries over buffers of
 * sizes still present; acquire then hands out a slot of that entry the current draw is not
 * targeting, adding spares when needed. remove deletes a pool when its last member leaves.
 */
#include "scene/scene_image_pool.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "device/device_driver.h"
#include "device/render_buffer.h"
#include "scene/scene_image_importable.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"

namespace {

// Pools are per device list; the list of them is shared by every thread
// that draws (tools may run several productions at once), the pools
// themselves are used only by the thread drawing with their devices.
std::mutex g_rPoolsLock;
std::vector<SceneImagePoolC*>& pools() {
  static std::vector<SceneImagePoolC*> list;
  return list;
}

// Larger sizes get no buffer anyway; the cap keeps the doubling in range.
constexpr int64_t LARGEST_POWER = int64_t{1} << 30;

}  // namespace

int32_t near_power_of_two(int32_t a) {
  if (a <= 0) return 0;
  // b starts at the lowest set bit of a and doubles to the smallest power of two >= a; int64 keeps
  // the doubling past 2^30 in range.
  int64_t b = a & -static_cast<int64_t>(a);
  while (b < a) b <<= 1;
  // E.g. 768: b = 1024, and 768 - 512 = 256 is not < 128, so 1024; an exact power returns itself
  // because (b - a) / 2 is 0.
  const int64_t result = a - b / 2 < (b - a) / 2 ? b / 2 : b;
  return static_cast<int32_t>(std::min(result, LARGEST_POWER));
}

SceneImagePoolC* SceneImagePoolC::of(DeviceListC* devices) {
  const std::lock_guard<std::mutex> lock(g_rPoolsLock);
  for (SceneImagePoolC* pool : pools()) {
    if (pool->m_pDevices == devices) return pool;
  }
  pools().push_back(new SceneImagePoolC(devices));
  return pools().back();
}

int SceneImagePoolC::get_pool_count() {
  const std::lock_guard<std::mutex> lock(g_rPoolsLock);
  return static_cast<int>(pools().size());
}

SceneImagePoolC::~SceneImagePoolC() { release_buffers(m_vEntries); }

void SceneImagePoolC::add(SceneImageImportableC* member) {
  if (std::find(m_vMembers.begin(), m_vMembers.end(), member) == m_vMembers.end()) m_vMembers.push_back(member);
  m_bBuilt = false;
}

void SceneImagePoolC::remove(SceneImagePoolC* pool, SceneImageImportableC* member) {
  if (!pool) return;
  std::erase(pool->m_vMembers, member);
  if (!pool->m_vMembers.empty()) return;
  {
    const std::lock_guard<std::mutex> lock(g_rPoolsLock);
    std::erase(pools(), pool);
  }
  delete pool;
}

void SceneImagePoolC::release_buffers(std::vector<EntryC>& entries) {
  for (EntryC& entry : entries) {
    if (entry.m_pBuffer) entry.m_pBuffer->release();
    entry.m_pBuffer = nullptr;
    for (RenderBufferC* spare : entry.m_vSpares) spare->release();
    entry.m_vSpares.clear();
  }
}

void SceneImagePoolC::rebuild() {
  if (m_bBuilt) return;
  // Set first, so even the no-device path counts as built until the next invalidate.
  m_bBuilt = true;

  std::vector<EntryC> fresh;
  for (SceneImageImportableC* member : m_vMembers) {
    // Unedited members are skipped and keep their current index.
    if (member->get_edit_flag() == 0) continue;
    const CompositionC* composition = member->get_scene_composition();
    if (!composition) {
      member->set_pool_index(-1);
      continue;
    }
    const int32_t w = near_power_of_two(composition->get_width());
    const int32_t h = near_power_of_two(composition->get_height());
    // E.g. 600 x 500 and 640 x 480 both round to 512 x 512 and share one entry.
    auto same = std::find_if(fresh.begin(), fresh.end(),
                             [&](const EntryC& e) { return e.m_i32Width == w && e.m_i32Height == h; });
    if (same == fresh.end()) {
      fresh.push_back({nullptr, w, h});
      same = fresh.end() - 1;
    }
    member->set_pool_index(static_cast<int32_t>(same - fresh.begin()));
  }

  // Sizes still wanted keep their buffers (and pictures); the rest go.
  for (EntryC& entry : fresh) {
    auto old = std::find_if(m_vEntries.begin(), m_vEntries.end(), [&](const EntryC& e) {
      return e.m_i32Width == entry.m_i32Width && e.m_i32Height == entry.m_i32Height;
    });
    // Buffers and spares move from the old entry, which is erased so the release below skips them.
    if (old == m_vEntries.end()) continue;
    entry.m_pBuffer = old->m_pBuffer;
    entry.m_vSpares = std::move(old->m_vSpares);
    m_vEntries.erase(old);
  }
  release_buffers(m_vEntries);

  // With no device, carried-over buffers are released too; indices stay valid but get_buffer
  // returns null.
  DeviceDriverC* device = m_pDevices ? m_pDevices->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)) : nullptr;
  if (!device) {
    // Nothing to draw with: the entries stay, without buffers.
    release_buffers(fresh);
    m_vEntries = std::move(fresh);
    return;
  }
  for (EntryC& entry : fresh) {
    if (entry.m_pBuffer) continue;
    RenderBufferC* buffer = device->create_graphics_buffer();
    // A buffer that cannot be made or initialised leaves the entry without one, and acquire then
    // returns -1 for it.
    if (!buffer) continue;
    if (!buffer->init(BUFFER_MODE_TEXTURE, entry.m_i32Width, entry.m_i32Height)) {
      buffer->release();
      continue;
    }
    entry.m_pBuffer = buffer;
  }
  m_vEntries = std::move(fresh);
}

const SceneImagePoolC::EntryC* SceneImagePoolC::get_entry(int index) const {
  return index >= 0 && index < get_entry_count() ? &m_vEntries[static_cast<size_t>(index)] : nullptr;
}

RenderBufferC* SceneImagePoolC::get_buffer(int index, int slot) const {
  const EntryC* entry = get_entry(index);
  if (!entry || slot < 0 || slot > static_cast<int>(entry->m_vSpares.size())) return nullptr;
  return slot == 0 ? entry->m_pBuffer : entry->m_vSpares[static_cast<size_t>(slot - 1)];
}

int SceneImagePoolC::acquire(int index) {
  if (!get_entry(index)) return -1;
  EntryC& entry = m_vEntries[static_cast<size_t>(index)];
  if (!entry.m_pBuffer) return -1;
  for (int slot = 0; slot <= static_cast<int>(entry.m_vSpares.size()); ++slot) {
    // E.g. with one spare and an enclosing draw targeting the main buffer, slot 1 is returned.
    if (!draw_context_of(m_pDevices).is_drawing_into(get_buffer(index, slot))) return slot;
  }
  DeviceDriverC* device = m_pDevices ? m_pDevices->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)) : nullptr;
  RenderBufferC* spare = device ? device->create_graphics_buffer() : nullptr;
  if (!spare) return -1;
  if (!spare->init(BUFFER_MODE_TEXTURE, entry.m_i32Width, entry.m_i32Height)) {
    spare->release();
    return -1;
  }
  entry.m_vSpares.push_back(spare);
  // Spare s is slot s + 1, so the newest spare's slot is the spare count.
  return static_cast<int>(entry.m_vSpares.size());
}
