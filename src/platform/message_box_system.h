#pragma once
// The system's own modal box, for message_box.cpp: false when no display
// can show one (the caller then writes the text to stderr).
#include "platform/message_box.h"

bool show_system_message_box(const char* caption, const char* text, MessageIconE icon);
