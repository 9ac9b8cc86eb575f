#pragma once
// Diagnostic texts for developers ("Loading plugin %s...\n" and the like).
// They go to stderr when KALINDRO_DEBUG=1 and are dropped otherwise; a test
// can install its own sink to capture them.

void debug_output(const char* text);
// printf-style, cut to 255 characters like the texts it carries.
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

using DebugSinkT = void (*)(const char* text);
// A null sink restores the normal behaviour.
void set_debug_sink(DebugSinkT sink);
