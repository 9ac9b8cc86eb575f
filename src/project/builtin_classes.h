#pragma once
// The classes compiled into the engine, registered in their fixed order.
// Lookups take the first match, so the order is behaviour: modules found on
// disk come before these, the embedded effect modules after them.
class ClassRegistryC;

// Device driver, scene importer and player effect, X-Image, the two JPEG and
// the two PNG importers, RotoSphere: each as its class exists.
void register_builtin_classes(ClassRegistryC& registry);
