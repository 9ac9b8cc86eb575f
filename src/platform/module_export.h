#pragma once
// Marks a module function that the module loader looks up by name: exported
// from the DLL on Windows, visible in the shared object elsewhere. Only these
// are exported; everything else stays inside the module.
#ifdef _WIN32
#define KALINDRO_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define KALINDRO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
