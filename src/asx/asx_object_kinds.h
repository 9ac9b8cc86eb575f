#pragma once
// The one place that maps a stored or parsed kind byte to the object class
// that draws it. Kinds 1..6 are the procedural objects; anything else is a
// plain object.
#include <cstdint>

class AsxObjectC;

constexpr uint8_t ASX_KIND_PLAIN = 0;
constexpr uint8_t ASX_KIND_BILLBOARD = 1;
constexpr uint8_t ASX_KIND_STREAM = 2;
constexpr uint8_t ASX_KIND_WARP = 3;
constexpr uint8_t ASX_KIND_PNOISE = 4;
constexpr uint8_t ASX_KIND_CROSSARRAY = 5;
constexpr uint8_t ASX_KIND_TEXTURE = 6;

// A new object of the kind's class with its kind byte set; the caller owns it.
AsxObjectC* create_object_of_kind(uint8_t kind);
