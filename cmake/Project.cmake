# Shared build settings and the helper that turns a layer folder into a library
# plus one test binary.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# lld links the large sanitizer binaries in about half the time of the default
# linker; links are never cached, so warm runs gain most.
find_program(VT_LLD ld.lld)
if(VT_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Reproducible floating point: the simulation must give the same bits on every
# machine of a lock-step match.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(VT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(VT_TSAN)
  # The input stand-in's sequence locks order their reads with fences, which
  # the thread sanitizer does not model; its notice about them is not a fault.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(VT_SANITIZE OR VT_TSAN)
  # The checking builds start their test, fuzz and benchmark programs hundreds
  # of times a run. A position-independent one applies about three million
  # relocations (and copies the pages they touch) at every start, over half of
  # the start's CPU time; a fixed-address program applies none. Only the link
  # changes, so compiled objects stay shared with the compiler cache.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()

if(VT_FUZZ)
  # Undefined behaviour stops the run and saves the input, as in the test build.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(VT_TESTS OR VT_FUZZ_REPLAY)
  enable_testing()
endif()
if(VT_TESTS)
  find_package(GTest REQUIRED)
endif()

# Keeps in the named list only the test sources that hold a suite named
# Threaded*: the thread-sanitizer build runs nothing else. A change to any test
# source re-runs the configuration, so a suite that becomes threaded joins.
function(vt_keep_threaded_tests list_name)
  set(kept)
  foreach(src ${${list_name}})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} threaded REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(Threaded" LIMIT_COUNT 1)
    if(threaded)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${list_name} ${kept} PARENT_SCOPE)
endfunction()

# Registers test binary <target> with ctest as one test per source, each
# running the suites that source defines (<prefix> limits them, as Threaded
# in the thread-sanitizer build), so ctest runs one binary's sources in
# parallel; <name>/rest runs whatever suite the scan missed. A suite defined
# in two sources runs with the first.
function(vt_add_source_tests name target prefix env)
  set(seen)
  set(all_patterns)
  foreach(src ${ARGN})
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(${prefix}")
    set(patterns)
    foreach(line ${lines})
      string(REGEX MATCH "^[A-Z_]+\\(([A-Za-z0-9_]+)" unused "${line}")
      set(suite ${CMAKE_MATCH_1})
      if(suite AND NOT suite IN_LIST seen)
        list(APPEND seen ${suite})
        # Plain, typed (Suite/0.Test) and instantiated (Prefix/Suite.Test/0) names.
        list(APPEND patterns ${suite}.* ${suite}/* */${suite}.* */${suite}/*)
      endif()
    endforeach()
    if(patterns)
      get_filename_component(stem ${src} NAME_WE)
      string(JOIN ":" filter ${patterns})
      add_test(NAME ${name}/${stem} COMMAND ${target} --gtest_brief=1 --gtest_filter=${filter})
      set_tests_properties(${name}/${stem} PROPERTIES TIMEOUT 900 ENVIRONMENT "${env}")
      list(APPEND all_patterns ${patterns})
    endif()
  endforeach()
  string(JOIN ":" missed ${all_patterns})
  add_test(NAME ${name}/rest COMMAND ${target} --gtest_brief=1 --gtest_filter=${prefix}*-${missed})
  set_tests_properties(${name}/rest PROPERTIES TIMEOUT 900 ENVIRONMENT "${env}")
endfunction()

# vt_add_layer(<name> [DEPS <layers and libraries>...] [EXCLUDE <regex>])
# Builds every .cpp below the calling folder (not in a tests/ folder) into
# library <name>, and every .cpp of the tests/ folders below it (one beside
# each inner folder) into the test binary <name>_tests, registered with ctest.
# Sources and tests whose path matches EXCLUDE are left out (a part the
# configuration switches off).
function(vt_add_layer name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  # A layer's main/ folder holds program entries, built by the layer's own
  # add_executable, not into the library.
  file(GLOB_RECURSE main_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/main/*.cpp)
  if(main_sources)
    list(REMOVE_ITEM sources ${main_sources})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # Highest layer first, so fuzz targets and benchmarks can link them all.
  get_property(all GLOBAL PROPERTY VT_ALL_LAYERS)
  list(PREPEND all ${name})
  set_property(GLOBAL PROPERTY VT_ALL_LAYERS ${all})
  if(VT_TESTS)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER test_sources INCLUDE REGEX "/tests/[^/]*\\.cpp$")
    if(ARG_EXCLUDE)
      list(FILTER test_sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(VT_TSAN)
      vt_keep_threaded_tests(test_sources)
    endif()
    if(test_sources)
      add_executable(${name}_tests ${test_sources})
      target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gtest_main GTest::gmock)
      # Test code only drives the libraries, which keep their optimisation:
      # unoptimised it compiles in a third of the time.
      target_compile_options(${name}_tests PRIVATE -O0)
      set_property(GLOBAL APPEND PROPERTY VT_TEST_TARGETS ${name}_tests)
      if(VT_TSAN)
        # The thread-sanitizer build runs only the Threaded* suites.
        vt_add_source_tests(${name} ${name}_tests Threaded TSAN_OPTIONS=halt_on_error=1 ${test_sources})
      else()
        vt_add_source_tests(${name} ${name}_tests "" "" ${test_sources})
      endif()
    endif()
  endif()
endfunction()
