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

# How the test code itself is compiled: -Og with line tables, which is what a
# failure's backtrace names (file and line). A test program's own code waits
# and compares far more than it computes, and -O2 with full debug information
# made its programs take half again as long to compile. The code under test
# is compiled as the product is, whatever the test code takes.
set(REEL_TEST_CODE_FLAGS "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")

# reel_add_test(NAME SOURCES ... [LIBS ...] [TIMEOUT s] [LABEL l] [SANITIZE] [SERIAL case ...])
#   A GoogleTest program under build/tests; its main starts a Qt application on
#   the offscreen platform. REEL_PROGRAM_DIR names the program folder and
#   REEL_SOURCE_DIR the source tree. LABEL (default unit): dvd for programs
#   that author whole DVDs with dvdauthor. SANITIZE: a program over code that
#   reads outside files; in the sanitizer tree (scripts/fuzz.sh) it is built
#   and run under AddressSanitizer and UndefinedBehaviorSanitizer, labelled
#   sanitize (there only). SERIAL: the cases (Suite.Name) that judge how a
#   thing keeps pace with the clock (playing, a live preview, a time limit,
#   an answer within a second); each runs alone, never beside the rest of
#   the suite.
function(reel_add_test name)
  cmake_parse_arguments(A "SANITIZE" "TIMEOUT;LABEL" "SOURCES;LIBS;SERIAL" ${ARGN})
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
  target_compile_options(${name} PRIVATE ${REEL_TEST_CODE_FLAGS})
  _reel_use_pch(${name} reel_testmain)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${A_TIMEOUT} LABELS ${A_LABEL})
  if(A_SERIAL)
    # The cases are known once the program has listed them, when CTest reads
    # the discovery's file; this one comes after it.
    set(serial ${CMAKE_CURRENT_BINARY_DIR}/${name}_serial.cmake)
    file(WRITE ${serial} "set_tests_properties(${A_SERIAL} PROPERTIES RUN_SERIAL ON)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${serial})
  endif()
endfunction()

# reel_add_test_support(NAME SOURCES ... [LIBS ...])
#   Code that several test programs share (fixtures, galleries, reference
#   pictures), compiled once: the programs that list NAME in their LIBS link
#   its objects.
function(reel_add_test_support name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_link_libraries(${name} PUBLIC reel_testmain GTest::gtest ${A_LIBS})
  target_compile_options(${name} PRIVATE ${REEL_TEST_CODE_FLAGS})
  _reel_use_pch(${name} reel_testmain)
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

# Precompiled headers. The standard and Qt headers that most of the tree
# includes are compiled once for the libraries and programs that reach Qt
# Widgets (reel_qt_pch) and once more with GoogleTest for the test programs
# (reel_testmain's). GCC takes one precompiled header across targets whose
# visibility, position independence and macros differ where the headers do
# not look, so every such target reuses one of the two; clang refuses that,
# so there (the sanitizer tree) each target of four sources or more compiles
# the headers once for itself.
option(REEL_PCH "Precompile the common standard, Qt and GoogleTest headers" ON)
set(REEL_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem> <functional> <map> <memory> <mutex>
  <set> <string> <thread> <vector>
  <QApplication> <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QImage> <QKeyEvent>
  <QMouseEvent> <QObject> <QPainter> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QWidget>)
set(REEL_TEST_PCH_HEADERS ${REEL_PCH_HEADERS} <gtest/gtest.h>)
if(REEL_PCH)
  add_library(reel_qt_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp)
  target_link_libraries(reel_qt_pch PRIVATE Qt6::Widgets)
  target_precompile_headers(reel_qt_pch PRIVATE ${REEL_PCH_HEADERS})
endif()

# Gives a target the precompiled headers of `donor` (reel_qt_pch or
# reel_testmain), as the compiler allows.
function(_reel_use_pch target donor)
  if(NOT REEL_PCH)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${donor})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count GREATER_EQUAL 4)
    get_target_property(headers ${donor} PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# Whether a target reaches Qt Widgets through its own links or what its
# links pass on.
function(_reel_reaches_widgets target result)
  get_property(known GLOBAL PROPERTY _reel_widgets_${target} SET)
  if(known)
    get_property(reaches GLOBAL PROPERTY _reel_widgets_${target})
    set(${result} ${reaches} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _reel_widgets_${target} OFF)
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
  set(reaches OFF)
  foreach(link IN LISTS links passed)
    if(link STREQUAL "Qt6::Widgets")
      set(reaches ON)
    elseif(TARGET ${link} AND NOT link MATCHES "::")
      _reel_reaches_widgets(${link} linked)
      if(linked)
        set(reaches ON)
      endif()
    endif()
    if(reaches)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _reel_widgets_${target} ${reaches})
  set(${result} ${reaches} PARENT_SCOPE)
endfunction()

# reel_precompile_headers(DIRS ...)
#   Gives the precompiled Qt headers to every target of the folders (and
#   their subfolders) that compiles C++ against Qt Widgets; the test programs
#   have theirs from reel_add_test.
function(reel_precompile_headers)
  if(NOT REEL_PCH)
    return()
  endif()
  set(dirs ${ARGN})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      if(own OR reused)
        continue()
      endif()
      _reel_reaches_widgets(${target} reaches)
      if(reaches)
        _reel_use_pch(${target} reel_qt_pch)
      endif()
    endforeach()
  endwhile()
endfunction()
