# reel_add_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
#   A shared library of the system: only what is marked for export is visible.
function(reel_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# reel_add_platform_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
#   A platform layer: shared, so that its process-wide state (handle tables,
#   the log) exists once however many libraries link it.
function(reel_add_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# reel_add_test(NAME SOURCES ... [LIBS ...])
#   A GoogleTest program under build/tests; its main starts a Qt application on
#   the offscreen platform. REEL_PROGRAM_DIR names the program folder and
#   REEL_SOURCE_DIR the source tree.
function(reel_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE reel_testmain GTest::gtest GTest::gmock ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${A_TIMEOUT})
endfunction()
