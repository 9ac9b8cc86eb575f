#pragma once
// Drawing a scene with OpenGL 1.x: the camera's perspective and look-at,
// fog, the scene's lights, and the node tree on the matrix stack, each
// object in one of nine render modes. Everything happens inside one call
// from the player effect, on the main thread, with the device's context
// current; GL state changed here is not restored except where noted (the
// device brackets all effects of a frame with attribute and matrix pushes).
#include <cstdint>

#include "asx_render/asx_draw_context.h"
#include "math/color.h"
#include "math/rect.h"
#include "math/vec.h"

class AsxCameraC;
class AsxNodeC;
class AsxObjectC;
class AsxSceneC;
class RenderGroupC;
class ViewportInterfaceC;

// Render modes, the "Mode" values of the player effect.
enum AsxRenderModeE : int32_t {
  ASX_MODE_WIRE_OWN_COLOR = 0,
  ASX_MODE_WIRE_COLOR = 1,
  ASX_MODE_WIRE_HIDDEN = 2,
  ASX_MODE_MATERIAL = 3,
  ASX_MODE_CARTOON = 4,
  ASX_MODE_FLAT = 5,
  ASX_MODE_MATERIAL_VERTEX_COLOR = 6,
  ASX_MODE_VERTEX_COLOR = 7,
  ASX_MODE_DIFFUSE_OPACITY = 8,
};

struct AsxFogC {
  uint32_t m_eMode = 0;  // 0 (off), GL_LINEAR, GL_EXP or GL_EXP2
  RgbaColorC m_cColor{1.0f, 1.0f, 1.0f, 1.0f};
  float m_f32Density = 0.05f;
  float m_f32Start = 100.0f;
  float m_f32End = 1000.0f;
};

// The evaluated settings a frame is drawn with.
struct AsxSceneSettingsC {
  AsxDrawContextC m_rContext;  // scene ticks, effect time, device, devices, time context
  Rect2C m_rRect;              // the effect's layout rectangle
  float m_f32Aspect = 1.0f;
  AsxCameraC* m_pCamera = nullptr;
  int32_t m_i32Mode = ASX_MODE_WIRE_OWN_COLOR;
  RgbaColorC m_cWire{1.0f, 1.0f, 1.0f, 1.0f};  // its alpha scales every material's opacity
  AsxFogC m_rFog;
  RenderGroupC* m_pRender = nullptr;  // evaluated already; null leaves the render state alone
};

// Without a camera nothing happens. Lights beyond GL's limit are skipped,
// with one debug message per process. `model_view`, when given, receives the
// model-view matrix right after the camera was placed (column-major).
void draw_scene(AsxSceneC& scene, const AsxSceneSettingsC& settings, ViewportInterfaceC* viewport,
                float model_view[16] = nullptr);

// One node of a scene and its children under the current model-view (a
// node outside a scene draws nothing); children deeper than GL's model-view
// stack has room for are left out.
void draw_node(AsxNodeC& node, const AsxSceneSettingsC& settings);

// Multiplies the current matrix by an object's evaluated placement:
// position, rotation, then the scale along its scale axis.
void place_object(const AsxObjectC& object);

// The OpenGL rotation (degrees, axis) of a quaternion, with a unit x axis
// when the rotation is too small to have one.
void quaternion_to_gl_rotation(const struct QuaternionC& q, float* degrees, Vec3C* axis);

// GL_SHININESS for a material shine: 2 + 126 x shine, cut to what GL takes.
int32_t shininess_of(float shine);
