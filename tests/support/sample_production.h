#pragma once
// A small but complete production built through the engine's own setters:
// a device, a folder with two files, three layers of sample effects with
// animated and static parameters and a file reference, and markers.
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "project/production.h"
#include "support/null_device.h"
#include "support/sample_effect.h"
#include "support/test_importable.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/timeline_layer.h"

inline void register_sample_classes(ClassRegistryC& registry) {
  registry.add_descriptor(&g_rNullDeviceDesc);
  registry.add_descriptor(&g_rTestImportableDesc);
  registry.add_descriptor(&g_rSampleEffectDesc);
}

// `effects_per_layer` sample effects in each of `layers` layers.
inline void build_sample_production(ProductionC& production, int layers = 3, int effects_per_layer = 2) {
  production.reset();
  production.set_music_file("music.mp3");
  production.get_device_list()->add(new NullDeviceC());

  ImportListC* files = production.get_file_list();
  FileHandleC* folder = files->add_folder("Pictures", nullptr);
  folder->set_flags(0x11);
  for (const char* name : {"pics/logo.png", "pics/sky.png"}) {
    auto* importable = new TestImportableC();
    importable->m_sFileName = name;
    files->add_importable(importable, nullptr)->set_parent(0);
  }
  FileHandleC* logo = files->get_handle(1);
  FileHandleC* sky = files->get_handle(2);

  CompositionC* c = production.get_composition();
  c->set_name("Main Scene");
  c->set_marker(1024, "intro");
  c->set_marker(4096, "drop");
  for (int l = 0; l < layers; ++l) {
    auto* layer = new TimelineLayerC(c);
    layer->set_name(("Layer " + std::to_string(l)).c_str());
    layer->get_time_segment()->set_offset(l * 512);
    layer->get_time_segment()->add_key(l * 512);
    layer->get_time_segment()->add_key(l * 512 + 16384);
    for (int e = 0; e < effects_per_layer; ++e) {
      auto* effect = new SampleEffectC();
      effect->set_name(("Effect " + std::to_string(l) + "." + std::to_string(e)).c_str());
      effect->get_time_segment()->add_key(0);
      effect->get_time_segment()->add_key(8192 + 256 * e);
      // Animated position, angle and colour; a static pivot; a file that
      // changes at 2048 through file keys.
      effect->m_pPosition->add_flags(PARAM_ANIMATED);
      for (int k = 0; k < 4; ++k) {
        const Vec2C p{static_cast<float>(k * 10 + l), static_cast<float>(e - k)};
        effect->m_pPosition->set_value(k * 1024, &p);
      }
      effect->m_pAngle->add_flags(PARAM_ANIMATED);
      const float a0 = 0.0f, a1 = 90.0f;
      effect->m_pAngle->set_value(0, &a0);
      effect->m_pAngle->set_value(2048, &a1);
      const Vec3C pivot{0.5f, 0.25f, static_cast<float>(l)};
      effect->m_pPivot->set_value(0, &pivot);
      const int32_t mode = (l + e) % 3;
      effect->m_pMode->set_value(0, &mode);
      effect->m_pFile->add_flags(PARAM_ANIMATED);
      effect->m_pFile->set_file(0, logo);
      effect->m_pFile->set_file(2048, sky);
      effect->m_pFile->set_speed(2048, 2.0f);
      layer->add_effect(effect);
    }
    c->add_layer(layer);
  }
}
