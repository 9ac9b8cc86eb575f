#include "asx/asx_time_context.h"

#include <optional>

#include "timeline/time_base.h"

namespace {

std::optional<TimeBaseC>& recorded() {
  static std::optional<TimeBaseC> s_rRecorded;
  return s_rRecorded;
}

}  // namespace

void asx_record_player_time_base(const TimeBaseC* time_base) {
  if (!time_base) time_base = &asx_default_time_base();
  TimeBaseC& copy = recorded().emplace(time_base->get_beats_per_minute(), time_base->get_units_per_beat(),
                                       time_base->get_third_value());
  copy.set_state(time_base->get_state());
}

bool asx_player_was_initialized() { return recorded().has_value(); }

const TimeBaseC& asx_import_time_base() { return recorded() ? *recorded() : asx_default_time_base(); }

const TimeBaseC& asx_default_time_base() {
  static const TimeBaseC s_rDefault(120, 4, 2);
  return s_rDefault;
}

void asx_reset_time_context() { recorded().reset(); }
