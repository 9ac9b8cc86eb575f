/*
 * Decides from environment flags whether setup dialogs are hidden, and which resolution a dialog
 * starts on.
 */
#include "player/dialog_layout.h"

#include <cstdlib>
#include <cstring>

namespace {
bool env_is_one(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}
}  // namespace

bool dialogs_hidden_by_environment() {
  // Only the exact value "1" counts, so "true" or "yes" act as unset.
  return env_is_one("KALINDRO_HEADLESS") && !env_is_one("KALINDRO_SHOW_DIALOGS");
}

int32_t initial_resolution_selection(const SetupChoiceC& choice) {
  // A stored index that find_resolution does not accept becomes -1.
  return find_resolution(choice.m_i32ResolutionIndex) ? choice.m_i32ResolutionIndex : -1;
}
