/*
 * Runs one initialisation pass under a time context built from three composition values, effects
 * before imported files; ProjectC forwards to it only once all three pointers are set.
 */
#include "project/project_host.h"

#include "plugin/imported_file.h"
#include "timeline/composition.h"
#include "timeline/time_base.h"

void initialize_production(CompositionC* composition, ImportListC* files, DeviceListC* devices, int reason) {
  TimeBaseC time_base(composition->get_beats_per_minute(), composition->get_units_per_beat(),
                      composition->get_time_param_b());
  composition->initialize_effects(reason, devices, &time_base);
  // A null list skips the files.
  if (files) files->initialize_importables(reason, devices, &time_base);
}

void ProjectC::reinitialize(int reason) {
  if (m_pComposition && m_pFileList && m_pDeviceList)
    initialize_production(m_pComposition, m_pFileList, m_pDeviceList, reason);
}
