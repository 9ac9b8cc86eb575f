#pragma once
// The three scene classes ("Scene", "Scene to Image", "Scene Effect"),
// which the player adds to its registry when it is initialised, after the
// built-in classes and the embedded modules. A class already registered
// under the same descriptor is not added twice.
class ClassRegistryC;

void register_scene_classes(ClassRegistryC& registry);
