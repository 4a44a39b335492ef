# One function registers every QtTest executable:
#   brelunda_add_test(<area> <unit> LIBS <targets...> [WIDGETS])
# builds tests/<area>/test_<unit>.cpp into test_<area>_<unit> and registers it with CTest.
# Every test runs on the offscreen platform so it needs no display.
function(brelunda_add_test area unit)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  string(REPLACE "/" "_" area_id "${area}")
  set(target test_${area_id}_${unit})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/test_${unit}.cpp ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
  target_compile_definitions(${target} PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources"
    BUILD_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${area_id}.${unit} COMMAND ${target})
  set_tests_properties(${area_id}.${unit} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 600)
endfunction()
