#pragma once
// What an object's drawing operations are handed while the scene is drawn:
// the OpenGL device, the scene ticks (scene tracks), the effect time
// (engine parameters, in ticks) and the device list and time context the
// effect was called with (for importables that update per frame).
#include <cstdint>

class DeviceDriverC;
class DeviceListC;
class TimeBaseC;

struct AsxDrawContextC {
  DeviceDriverC* m_pDevice = nullptr;
  int32_t m_i32SceneTicks = 0;
  int32_t m_i32EffectTime = 0;
  DeviceListC* m_pDevices = nullptr;
  TimeBaseC* m_pTimeBase = nullptr;
};
