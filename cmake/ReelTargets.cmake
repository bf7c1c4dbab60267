# Target names. The deliverables keep their own names: the program and the
# twelve shared libraries (ChapterRoll, JobPilot, ...). Every other target is
# reel_<part>, the part being the folder it is built from, lower case and
# without the QZ_/Qz prefix of a stand-in (platform/media/QZ_Converter ->
# reel_converter, CommonResource/VCLComponents/RKControls/Xml -> reel_rk_xml;
# a folder with several targets names each after its part: reel_burn,
# reel_ifoprobe); a helper only for a deliverable's tests or build is
# reel_<deliverable>_core. Test programs are reel_<part>_tests, benchmarks
# reel_<part>_bench, fuzz targets reel_<part>_fuzz. Where the program folder
# needs a file under another name (libQZ_Converter.so, VobSmith, tpFade.so),
# OUTPUT_NAME gives it.

# reel_add_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
#   A shared library of the system: only what is marked for export is visible.
#   Its exports run through ExportGuard (platform/export).
function(reel_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS} reel_export)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# reel_add_platform_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [C_EXPORTS])
#   A platform layer: shared, so that its process-wide state (handle tables,
#   the log) exists once however many libraries link it. C_EXPORTS: it
#   exports extern "C" functions, which run through ExportGuard.
function(reel_add_platform_library name)
  cmake_parse_arguments(A "C_EXPORTS" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  if(A_C_EXPORTS)
    target_link_libraries(${name} PRIVATE reel_export)
  endif()
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# reel_add_test(NAME SOURCES ... [LIBS ...] [TIMEOUT s] [LABEL l] [SANITIZE])
#   A GoogleTest program under build/tests; its main starts a Qt application on
#   the offscreen platform. REEL_PROGRAM_DIR names the program folder and
#   REEL_SOURCE_DIR the source tree. LABEL (default unit): dvd for programs
#   that author whole DVDs with dvdauthor. SANITIZE: a program over code that
#   reads outside files; in the sanitizer tree (scripts/fuzz.sh) it is built
#   and run under AddressSanitizer and UndefinedBehaviorSanitizer, labelled
#   sanitize (there only).
function(reel_add_test name)
  cmake_parse_arguments(A "SANITIZE" "TIMEOUT;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  if(A_SANITIZE AND TARGET reel_sanitize_tests)
    set(A_LABEL sanitize)
    add_dependencies(reel_sanitize_tests ${name})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE reel_testmain GTest::gtest GTest::gmock ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${A_TIMEOUT} LABELS ${A_LABEL})
endfunction()

# reel_add_fuzz_target(NAME SOURCES ... LIBS ... [SEEDS dir] [MAX_LEN n])
#   A libFuzzer target, built only in the fuzz tree (scripts/fuzz.sh: clang,
#   REEL_FUZZ on, AddressSanitizer over the whole tree). Its test runs it for
#   REEL_FUZZ_SECONDS and fails on a crash, a hang or a leak.
option(REEL_FUZZ "Build the libFuzzer targets (clang, scripts/fuzz.sh)" OFF)
set(REEL_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz target runs in its test")
if(REEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_custom_target(reel_fuzz_targets)
  # The same tree builds the SANITIZE test programs.
  add_custom_target(reel_sanitize_tests)
endif()
function(reel_add_fuzz_target name)
  if(NOT TARGET reel_fuzz_targets)
    return()
  endif()
  cmake_parse_arguments(A "" "SEEDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 65536)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
    BUILD_RPATH "${REEL_BIN}")
  add_dependencies(reel_fuzz_targets ${name})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${REEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
      -max_len=${A_MAX_LEN} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}- ${corpus} ${A_SEEDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1")
endfunction()
