# pellaro_add_qtest(NAME <name> SOURCES <files...> LIBS <targets...>
#                   [LABEL unit|gui|system] [TIMEOUT seconds] [ENV VAR=VALUE...]
#                   [OWN_DESKTOP])
# One Qt Test executable registered with CTest. Unit and GUI tests run on the
# offscreen platform; system tests bring their own display, bus and servers.
# OWN_DESKTOP: the test types and clicks as a user does (xdotool), so it gets a desktop of
# its own (scripts/with-desktop.sh on a private screen): on the shared one, a window another
# test opens at that moment takes the keyboard, and the keys go to it.
function(pellaro_add_qtest)
  cmake_parse_arguments(T "OWN_DESKTOP" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PELLARO_TEST_BIN_DIR})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    PELLARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PELLARO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(env ${T_ENV} ${PELLARO_SANITIZER_ENV})
  if(T_OWN_DESKTOP)
    add_test(NAME ${T_NAME}
      COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/with-desktop.sh $<TARGET_FILE:${T_NAME}>)
    list(APPEND env PELLARO_OWN_DISPLAY=1)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_LABEL STREQUAL "system")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()
