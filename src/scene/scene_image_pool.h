#pragma once
// The off-screen buffers behind "Scene to Image" files. Pictures of the same
// texture size share one buffer: each file draws its composition into it
// just before an effect binds it, so one buffer serves any number of files.
//
// There is one pool per device list, which in practice means one per
// production: a file joins the pool of the devices it is first initialised
// or updated with. Buffers belong to that list's graphics device, so two
// players (or two loads) in one process never see each other's buffers, and
// a production's buffers go with its last "Scene to Image" file, before its
// device list goes. The device list must outlive the files using it.
//
// The buffer table is rebuilt lazily (the next initialize or update) after
// a file joins or one of its members is marked edited.
#include <cstdint>
#include <vector>

class DeviceListC;
class RenderBufferC;
class SceneImageImportableC;

// A power of two near `a`: with b the smallest power of two >= a (0 for 0),
// b / 2 when a - b / 2 < (b - a) / 2, else b (integer halves). 640 -> 512,
// 683 -> 1024.
int32_t near_power_of_two(int32_t a);

class SceneImagePoolC {
 public:
  struct EntryC {
    RenderBufferC* m_pBuffer;  // owned; null when none could be made
    int32_t m_i32Width;
    int32_t m_i32Height;
    // Owned buffers of the same size, made when a file of this size must be
    // drawn while the buffer is the target of an enclosing draw (a picture
    // shown inside a composition drawn into a picture of its size).
    std::vector<RenderBufferC*> m_vSpares = {};
  };

  // The pool of `devices` (null is a list of its own), made on first use.
  static SceneImagePoolC* of(DeviceListC* devices);
  // Pools alive in this process.
  static int get_pool_count();

  // Appends `member` unless it is listed, and marks the table for a rebuild.
  void add(SceneImageImportableC* member);
  // Takes `member` off the list; the last one to leave releases the buffers
  // and ends the pool, so `pool` must not be used afterwards.
  static void remove(SceneImagePoolC* pool, SceneImageImportableC* member);

  DeviceListC* get_devices() const { return m_pDevices; }
  bool is_built() const { return m_bBuilt; }
  void invalidate() { m_bBuilt = false; }
  // When not built: gives every edited member the entry of its texture size
  // (-1 without a composition), keeps the buffers of sizes still in use,
  // releases the others and makes the missing ones with the graphics device.
  void rebuild();

  int get_member_count() const { return static_cast<int>(m_vMembers.size()); }
  int get_entry_count() const { return static_cast<int>(m_vEntries.size()); }
  // Null out of range.
  const EntryC* get_entry(int index) const;
  // Slot 0 is the entry's buffer, slot s + 1 its spare s. Null out of range.
  RenderBufferC* get_buffer(int index, int slot = 0) const;
  // The first slot of entry `index` whose buffer no enclosing draw is
  // drawing into, making a spare when every one is; -1 when there is none.
  int acquire(int index);

 private:
  explicit SceneImagePoolC(DeviceListC* devices) : m_pDevices(devices) {}
  ~SceneImagePoolC();
  SceneImagePoolC(const SceneImagePoolC&) = delete;
  SceneImagePoolC& operator=(const SceneImagePoolC&) = delete;

  static void release_buffers(std::vector<EntryC>& entries);

  DeviceListC* m_pDevices;
  std::vector<SceneImageImportableC*> m_vMembers;  // in the order they joined
  std::vector<EntryC> m_vEntries;
  bool m_bBuilt = false;
};
