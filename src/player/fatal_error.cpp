/*
 * Shows the warning box, then ends the process with the given code.
 */
#include "player/fatal_error.h"

#include <cstdlib>

#include "platform/message_box.h"

void fatal_error(const char* text, int exit_code) {
  show_message_box("Fatal Error", text, MessageIconE::WARNING);
  std::exit(exit_code);
}
