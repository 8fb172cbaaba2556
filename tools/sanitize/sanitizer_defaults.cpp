// The sanitizer build's defaults, linked into every program it makes, so the
// suite, the show and the tools all run with the same checks and the same
// leak suppressions without anything set in the environment.

// The sanitizers' runtimes look these up by name.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

extern "C" const char* __lsan_default_options() {
    return "suppressions=" VANTREL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
// NOLINTEND(bugprone-reserved-identifier)

// Libraries are never unloaded in this build: the GL driver is, at exit, and
// its leaks would then be reported from an unknown module that no
// suppression can name.
extern "C" int dlclose(void*) {
    return 0;
}
