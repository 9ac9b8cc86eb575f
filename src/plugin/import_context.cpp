/*
 * By default, warnings appear as a message box with a warning icon.
 */
#include "plugin/import_context.h"

#include "platform/message_box.h"

void ImportContextC::warn(const char* text) { show_message_box("Warning", text, MessageIconE::WARNING); }
