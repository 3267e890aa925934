# PELLARO_SANITIZE=ON builds every program and test with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own (scripts/test.sh uses
# build-asan). Undefined behaviour stops the program, so a test that meets any
# fails. The programs learn through PELLARO_SANITIZED that their memory is
# counted several times over and raise their own limits.
option(PELLARO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PELLARO_SANITIZE)
  set(pellaro_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${pellaro_sanitize_flags})
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(PELLARO_SANITIZED)
  # What every test run of this build needs: reports from inside the system's
  # libraries left out (tests/sanitizer/README.md), everything else reported and
  # fatal. Leak detection is on (the default) except where webengine.asan turns it off.
  # NO_AT_BRIDGE: GTK's accessibility bridge, which the GTK platform theme loads, leaks
  # two strings when the accessibility bus cannot be reached; its stack stops in glib,
  # so no suppression can name it.
  set(PELLARO_SANITIZER_ENV
    "NO_AT_BRIDGE=1"
    "ASAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/asan.supp"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/ubsan.supp")
endif()
