# tarvex_add_test(NAME SOURCES file... LIBS target... [LABELS label...])
# One Qt Test executable registered with CTest, run offscreen with the repository's test data.
# Its CTest labels default to the kind of its folder: tests/e2e -> e2e, tests/hostile -> hostile,
# every layer folder -> unit; a test that starts a real IRC server passes LABELS e2e. Long tests
# also get slow in their folder (over about 20 s); a volume test that moves gigabytes is slow
# alone. `ctest -L unit` is the quick run.
function(tarvex_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE TARVEX_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(NOT T_LABELS)
    get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(area STREQUAL "e2e" OR area STREQUAL "hostile")
      set(T_LABELS ${area})
    else()
      set(T_LABELS unit)
    endif()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600
                       LABELS "${T_LABELS}")
endfunction()
