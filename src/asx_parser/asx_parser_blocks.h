#pragma once
// The parser's readers of track blocks and animation blocks, and of mesh
// and morph blocks: each works on the parser's shared line buffer.
#include <cstdint>
#include <memory>
#include <vector>

#include "asx/asx_rot_track.h"
#include "asx/asx_track.h"
#include "asx_parser/asx_parser.h"

class AsxTrackReaderC {
 public:
  explicit AsxTrackReaderC(AsxParserC& parser) : m_rParser(parser) {}

  // Track blocks. Tracks start smooth (code 4) and holding at both ends; a
  // key line with fewer numbers than its full form makes the whole track
  // linear. Keys are sorted and the tangents computed after the block.
  std::unique_ptr<AsxVectorTrackC> read_point3();
  std::unique_ptr<AsxFloatTrackC> read_float();
  std::unique_ptr<AsxRotTrackC> read_rotation();
  // Scale keys fill both: the scale, and the scale axis with its angle.
  void read_scale(std::unique_ptr<AsxVectorTrackC>& scale, std::unique_ptr<AsxRotTrackC>& axis);
  // "*CONTROL_COLOR_KEY" time r g b; always linear.
  std::unique_ptr<AsxVectorTrackC> read_color();

  void read_object_animation(AsxObjectC& object);
  void read_camera_animation(AsxCameraC& camera);
  void read_light_animation(AsxLightC& light);

  static bool is_pos_control(const AsxLineReaderC& l);
  static bool is_rot_control(const AsxLineReaderC& l);
  static bool is_scale_control(const AsxLineReaderC& l);
  static bool is_float_control(const AsxLineReaderC& l);

 private:
  AsxParserC& m_rParser;
};

class AsxMeshReaderC {
 public:
  explicit AsxMeshReaderC(AsxParserC& parser) : m_rParser(parser) {}

  // Vertex, face, texture and colour lists. Faces that name a vertex
  // outside the list are dropped (with their texture and colour faces);
  // texture or colour faces that name a vertex outside theirs are dropped
  // as a whole list. Normals follow, unless the text ended inside a list.
  void read_mesh(AsxMeshC& mesh);
  // Keys with their per-target weights, and the morph targets (one vertex
  // list each, as long as the object's mesh).
  void read_morph(AsxObjectC& object);

 private:
  AsxParserC& m_rParser;
};
