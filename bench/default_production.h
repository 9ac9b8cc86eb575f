#pragma once
// The default production loaded into a player as the player program loads
// it (the build's modules, then the built-in classes), for the benchmarks
// that measure it. The target defines KALINDRO_PRODUCTION (the project file)
// and KALINDRO_MODULE_DIR.
#include "player/player.h"
#include "project/builtin_classes.h"

// False when the production does not load.
inline bool load_default_production(PlayerC& player) {
  player.get_registry().load_modules(KALINDRO_MODULE_DIR);
  register_builtin_classes(player.get_registry());
  player.init(nullptr, false);
  return player.load_from_file(KALINDRO_PRODUCTION) == 0;
}
