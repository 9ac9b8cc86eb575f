#pragma once
// Modal message boxes. With KALINDRO_HEADLESS=1, or when no display can show
// a box, the box is written to stderr as "Caption: text" and answered as OK,
// so scripts and tests never hang on it.

// STOP is the error icon (the name ERROR is a macro of the Windows headers).
enum class MessageIconE { NONE, INFORMATION, WARNING, STOP };

void show_message_box(const char* caption, const char* text, MessageIconE icon);

// Where boxes go instead of the screen; tests capture them with this.
// A null sink restores the normal behaviour.
using MessageSinkT = void (*)(const char* caption, const char* text);
void set_message_sink(MessageSinkT sink);
