#pragma once
// When a layer or an effect is on: an offset plus keys read in pairs. Keys 0
// and 1 open and close the first interval, keys 2 and 3 the second, and so
// on; an unpaired last key opens nothing. Key times are relative to the
// offset; the offset of an effect is relative to its layer, that of a layer
// to the composition start.
//
// Persistent form (nested chunks inside the owner's chunk):
//   0x1000 v2: int32 offset          (v1 also read: offset + 4 ignored bytes)
//   0x2000 v2: one key, TimeKeyC's payload   (v1 also read)
#include <cstdint>
#include <vector>

#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class TimeKeyC;

// Tick arithmetic wraps in two's complement instead of overflowing, so corrupt
// offsets give odd times but never undefined behaviour.
constexpr int32_t ticks_minus(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t ticks_plus(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr uint32_t SPAN_OFFSET_CHUNK = 0x1000;
constexpr uint32_t SPAN_KEY_CHUNK = 0x2000;

class ActiveSpanC : public EditObjectC {
 public:
  ActiveSpanC() = default;
  // Releases the keys, unless this is an undo copy.
  ~ActiveSpanC() override;
  ActiveSpanC(const ActiveSpanC&) = delete;
  ActiveSpanC& operator=(const ActiveSpanC&) = delete;

  ActiveSpanC* create() const override;
  // Offset and deep copies of the keys; the keys held before are released.
  void copy_from(const EditObjectC* other) override;
  // Offset and the other's key objects themselves (undo snapshots). The keys
  // held before are left to whoever recorded them for undo.
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  // Appends the stored keys, then sorts; returns 0 on success.
  uint32_t load(ChunkReaderC* reader) override;

  virtual int32_t get_offset() const { return m_i32Offset; }
  virtual void set_offset(int32_t offset) { m_i32Offset = offset; }
  virtual int get_key_count() const { return static_cast<int>(m_rKeys.size()); }
  // Null outside [0, count).
  virtual TimeKeyC* get_key(int index) const;
  // Takes the key out of the list; the undo recorder receives it when one is
  // set, otherwise it is released. Out-of-range indices are ignored.
  virtual void delete_key(int index);
  // Key time + offset; 0 outside [0, count).
  virtual int32_t get_key_time(int index) const;
  // Sets the key to `time` (absolute, offset included) and re-sorts.
  virtual void move_key(int index, int32_t time);
  // First key at `time` (absolute), or null.
  virtual TimeKeyC* find_key(int32_t time) const;
  // New key at `time` (absolute), appended then sorted; the span owns it.
  virtual TimeKeyC* add_key(int32_t time);
  // Ascending key time; keys with equal times keep their relative order.
  virtual void sort_keys();
  // True when some pair (k[i], k[i + 1]), i even, has k[i] <= time - offset < k[i + 1].
  virtual bool is_active(int32_t time) const;

 private:
  uint32_t load_offset(ChunkReaderC* reader, uint32_t version);
  uint32_t load_key(ChunkReaderC* reader);

  int32_t m_i32Offset = 0;
  std::vector<TimeKeyC*> m_rKeys;
};
