#pragma once
// A production: a timed stack of layers with the global timing settings,
// the output size, the background colour and named time markers. Index 0 is
// the topmost layer, drawn last. The composition owns its layers, except as
// an undo copy, which shares its source's and owns nothing.
//
// Persistent form (nested chunks, accepted in any order when loading):
//   0x1000 v1: name; int32 width, height, length, beats per minute,
//              units per beat, time param A, time param B
//   0x1001 v1: int32 extra
//   0x1002 v1: layout colour r, g, b, a (float32)
//   0x2000 v1: one layer, in index order
//   0x3000 v1: one marker: name, int32 time
#include <cstdint>
#include <string>
#include <vector>

#include "math/color.h"
#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class DeviceListC;
class TimeBaseC;
class TimelineLayerC;

constexpr uint32_t COMPOSITION_HEADER_CHUNK = 0x1000;
constexpr uint32_t COMPOSITION_EXTRA_CHUNK = 0x1001;
constexpr uint32_t COMPOSITION_COLOR_CHUNK = 0x1002;
constexpr uint32_t COMPOSITION_LAYER_CHUNK = 0x2000;
constexpr uint32_t COMPOSITION_MARKER_CHUNK = 0x3000;

// A named time position (ticks).
struct TimeMarkerC {
  int32_t m_i32Time;
  std::string m_sName;
};

class CompositionC : public EditObjectC {
 public:
  CompositionC() = default;
  ~CompositionC() override;
  CompositionC(const CompositionC&) = delete;
  CompositionC& operator=(const CompositionC&) = delete;

  // An empty composition with the default settings.
  CompositionC* create() const override;
  // Everything, with clones of the layers (parented to this composition);
  // the layers held before are released.
  void copy_from(const EditObjectC* other) override;
  // As copy_from, but shares the other's layers (undo snapshots).
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  // Appends the stored layers, ignoring their load results, and sorts the
  // markers; 0 when the chunk loop ends normally, otherwise its status.
  uint32_t load(ChunkReaderC* reader) override;

  virtual int get_layer_count() const { return static_cast<int>(m_rLayers.size()); }
  // Null outside [0, count).
  virtual TimelineLayerC* get_layer(int index) const;
  virtual int32_t get_beats_per_minute() const { return m_i32BeatsPerMinute; }
  // Number of 256-tick units in one beat.
  virtual int32_t get_units_per_beat() const { return m_i32UnitsPerBeat; }
  // Carried into TimeBaseC as its third value; no other use.
  virtual int32_t get_time_param_b() const { return m_i32TimeParamB; }
  // End of the production in ticks.
  virtual int32_t get_length() const { return m_i32Length; }
  virtual int32_t get_width() const { return m_i32Width; }
  virtual int32_t get_height() const { return m_i32Height; }
  virtual const RgbaColorC* get_layout_color() const { return &m_rLayoutColor; }
  // Replaces every marker at `time` by {time, name}, appended at the end;
  // the list is sorted again after loading.
  virtual void set_marker(int32_t time, const char* name);
  // initialize (reason, devices, time base) on every effect, layers and
  // effects from index 0 upwards, timing ignored; returns the layer count.
  virtual int initialize_effects(int reason, DeviceListC* devices, TimeBaseC* time_base);

  virtual void set_name(const char* name);
  virtual const char* get_name() const { return m_sName.c_str(); }
  virtual int32_t get_time_param_a() const { return m_i32TimeParamA; }
  virtual int32_t get_extra() const { return m_i32Extra; }
  virtual int get_marker_count() const { return static_cast<int>(m_rMarkers.size()); }
  // Null outside [0, count).
  virtual const TimeMarkerC* get_marker(int index) const;
  // Appends; the composition owns the layer from now on.
  virtual void add_layer(TimelineLayerC* layer);

  // Settings as an authoring tool writes them; stored as given, without checks.
  void set_beats_per_minute(int32_t value) { m_i32BeatsPerMinute = value; }
  void set_units_per_beat(int32_t value) { m_i32UnitsPerBeat = value; }
  void set_time_param_a(int32_t value) { m_i32TimeParamA = value; }
  void set_time_param_b(int32_t value) { m_i32TimeParamB = value; }
  void set_length(int32_t ticks) { m_i32Length = ticks; }
  void set_size(int32_t width, int32_t height) {
    m_i32Width = width;
    m_i32Height = height;
  }
  void set_extra(int32_t value) { m_i32Extra = value; }
  void set_layout_color(const RgbaColorC& color) { m_rLayoutColor = color; }

 private:
  // Everything but the layers.
  void copy_settings(const CompositionC& other);
  uint32_t load_header(ChunkReaderC* reader);
  uint32_t load_color(ChunkReaderC* reader);
  uint32_t load_layer(ChunkReaderC* reader);
  uint32_t load_marker(ChunkReaderC* reader);

  std::vector<TimeMarkerC> m_rMarkers;
  std::string m_sName;
  std::vector<TimelineLayerC*> m_rLayers;
  int32_t m_i32BeatsPerMinute = 120;
  int32_t m_i32TimeParamB = 2;
  int32_t m_i32TimeParamA = 4;
  int32_t m_i32UnitsPerBeat = 4;
  int32_t m_i32Length = 0x5000;
  int32_t m_i32Width = 640;
  int32_t m_i32Height = 480;
  int32_t m_i32Extra = 0;
  RgbaColorC m_rLayoutColor{0.0f, 0.0f, 0.0f, 1.0f};
};
