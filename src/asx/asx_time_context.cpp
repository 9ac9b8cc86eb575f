/*
 * Supplies one shared default time base, created on first use.
 */
#include "asx/asx_time_context.h"

#include "timeline/time_base.h"

const TimeBaseC& asx_default_time_base() {
  static const TimeBaseC s_rDefault(120, 4, 2);
  return s_rDefault;
}
