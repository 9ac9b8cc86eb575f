#pragma once
// The process environment, set the same way on every system.

// Sets `name` to `value`, or removes it when `value` is null; false on failure.
bool set_environment(const char* name, const char* value);
// Sets `name` to `value` only when it is not set yet; false on failure.
bool set_environment_default(const char* name, const char* value);
