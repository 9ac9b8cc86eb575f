#pragma once
// The classes compiled into the engine, in one table and in their fixed
// order. Lookups take the first match, so the order is behaviour: modules
// found on disk come before these, the embedded effect modules after them.
class ClassRegistryC;

// All of them: the device driver, scene importer and player effect,
// X-Image, the two JPEG and the two PNG importers, RotoSphere, then the
// three scene classes ("Scene", "Scene to Image", "Scene Effect"). A class
// already registered under the same descriptor is not added twice.
void register_builtin_classes(ClassRegistryC& registry);

// The table without the scene classes: the player's start-up, whose fixed
// order puts its embedded effect modules between these and the scene
// classes (which the player adds when it is initialised).
void register_engine_classes(ClassRegistryC& registry);

// The scene classes alone: the player adds them when it is initialised, so a
// host that registered its own set can still open projects holding scenes.
void register_scene_classes(ClassRegistryC& registry);
