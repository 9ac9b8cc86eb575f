#pragma once
// The production the module frame tests draw: one layer from 0 to 4096
// holding a plain quad under a module's effect (index 0, drawn last), played
// by a PlayerC into a hidden 640 x 480 window.
#include <gtest/gtest.h>

#include <memory>

#include "opengl/opengl_device.h"
#include "player/player.h"
#include "player/run_session.h"
#include "plugin/class_desc.h"
#include "support/quad_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/timeline_layer.h"

struct ModuleFrameC {
  // Fails the calling test (fatally) when the effect or the window cannot be made.
  void start(PluginClass::ClassDescC* desc, const ClassKeyC& effect_id, int32_t quad_end) {
    m_pPlayer = std::make_unique<PlayerC>();
    m_pPlayer->get_registry().add_descriptor(desc);
    ProductionC& production = m_pPlayer->get_production();
    production.reset();
    production.get_device_list()->add(new OpenGLDeviceC());
    CompositionC* c = production.get_composition();
    m_pLayer = new TimelineLayerC(c);
    m_pLayer->get_time_segment()->add_key(0);
    m_pLayer->get_time_segment()->add_key(4096);
    m_pQuad = new QuadEffectC();
    m_pQuad->get_time_segment()->add_key(0);
    m_pQuad->get_time_segment()->add_key(quad_end);
    m_pLayer->add_effect(m_pQuad);
    c->add_layer(m_pLayer);
    m_pEffect = dynamic_cast<EffectC*>(m_pPlayer->get_registry().create_object(effect_id));
    ASSERT_NE(m_pEffect, nullptr);
    m_pEffect->get_time_segment()->add_key(0);
    m_pEffect->get_time_segment()->add_key(4096);
    m_pLayer->add_effect(m_pEffect);

    m_pPlayer->set_window_size(640, 480);
    m_pPlayer->set_hidden_window(true);
    m_pSession = std::make_unique<RunSessionC>(*m_pPlayer);
    ASSERT_TRUE(m_pSession->is_begun());
    m_pDevice = dynamic_cast<OpenGLDeviceC*>(m_pSession->start());
    ASSERT_NE(m_pDevice, nullptr);
  }
  void stop() {
    m_pSession.reset();
    m_pPlayer.reset();
  }

  std::unique_ptr<PlayerC> m_pPlayer;
  std::unique_ptr<RunSessionC> m_pSession;
  OpenGLDeviceC* m_pDevice = nullptr;
  TimelineLayerC* m_pLayer = nullptr;
  QuadEffectC* m_pQuad = nullptr;
  EffectC* m_pEffect = nullptr;
};
