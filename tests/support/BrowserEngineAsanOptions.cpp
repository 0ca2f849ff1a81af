// For tests that start the embedded browser's engine under AddressSanitizer.
// The engine (a prebuilt library, not built with the sanitizer) frees some
// of its own objects through a base type of another size; the engine's own
// sanitizer builds turn that one check off too. Every other check stays on,
// and the options given in ASAN_OPTIONS still apply on top of this.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
#endif
