// Leak-check suppressions for the device test binary (compiled in through
// this folder's *_test.cpp pattern; read only by LeakSanitizer builds).
// SDL's video start opens a D-Bus connection whose buffers libdbus keeps
// until process end; nothing of ours is hidden by this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
