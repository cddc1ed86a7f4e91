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

# GCC's undefined-behaviour group leaves out the float-to-integer range check;
# a speed or duration from a pack that overflows its conversion must stop a
# test or a fuzz run as any other undefined behaviour does.
if(VT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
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
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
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
# in two sources runs with the first. With VT_TEST_SOURCES_PER_RUN above 1,
# one test runs the suites of that many consecutive sources in one process
# (named <name>/<first stem>..<last stem>): each process start costs most of
# a second of CPU under the sanitizers (the globals registered, the leak scan
# at exit), which a machine with few cores pays several hundred times. A
# source with a line "// Runs in a process of its own" keeps a test of its
# own: it needs process-wide state no other suite has touched (the quick
# join's players are published once per process); so does a source with a
# line "// Long runs of the sample: a test of its own", whose suites play the
# sample map for most of a minute each, which in one process with the
# others' would near the test's time limit on a machine of two cores. A
# test's COST (ctest
# starts the costliest first, so that no long test is left to run alone at
# the end) is its sources' size in kilobytes: without the timings of an
# earlier run (a fresh clone) that is the best guess at hand.
set(VT_TEST_SOURCES_PER_RUN 1 CACHE STRING "Test sources whose suites one ctest test runs in one process")
# (A macro, so that it sets the caller's variables.) Adds the test of the
# sources gathered in group_stems and group_patterns and empties the group.
macro(vt_flush_source_group)
  if(group_stems)
    # One source: its stem; more: the first and the last ("A..Z").
    list(GET group_stems 0 test_name)
    list(LENGTH group_stems group_size)
    if(group_size GREATER 1)
      list(GET group_stems -1 last_stem)
      string(APPEND test_name ".." ${last_stem})
    endif()
    string(JOIN ":" filter ${group_patterns})
    add_test(NAME ${name}/${test_name} COMMAND ${target} --gtest_brief=1 --gtest_filter=${filter})
    math(EXPR cost "${group_bytes} / 1000")
    set_tests_properties(${name}/${test_name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${env}" COST ${cost})
  endif()
  set(group_stems)
  set(group_patterns)
  set(group_bytes 0)
endmacro()

function(vt_add_source_tests name target prefix env)
  set(seen)
  set(all_patterns)
  set(per_run ${VT_TEST_SOURCES_PER_RUN})
  if(NOT per_run GREATER 1)
    set(per_run 1)
  endif()
  # A source's group is fixed by its place in the list, so that a source
  # taken out of the groups moves no other source to another group.
  set(index 0)
  set(group_slot 0)
  vt_flush_source_group()
  foreach(src ${ARGN})
    math(EXPR slot "${index} / ${per_run}")
    math(EXPR index "${index} + 1")
    if(NOT slot EQUAL group_slot)
      vt_flush_source_group()
      set(group_slot ${slot})
    endif()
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
    if(NOT patterns)
      continue()
    endif()
    list(APPEND all_patterns ${patterns})
    get_filename_component(stem ${src} NAME_WE)
    file(SIZE ${src} bytes)
    file(STRINGS ${src} alone REGEX "^// (Runs in a process of its own|Long runs of the sample: a test of its own)"
         LIMIT_COUNT 1)
    if(alone AND per_run GREATER 1)
      string(JOIN ":" filter ${patterns})
      add_test(NAME ${name}/${stem} COMMAND ${target} --gtest_brief=1 --gtest_filter=${filter})
      math(EXPR cost "${bytes} / 1000")
      set_tests_properties(${name}/${stem} PROPERTIES TIMEOUT 900 ENVIRONMENT "${env}" COST ${cost})
      # A run of the sample keeps several threads of the program busy: ctest
      # counts it as three of its jobs, so that the runs do not crowd the
      # cores (at one job a core, fifteen runs at once took ten times as
      # long as one alone, near their time limit).
      if(alone MATCHES "Long runs")
        set_tests_properties(${name}/${stem} PROPERTIES PROCESSORS 3)
      endif()
    else()
      list(APPEND group_stems ${stem})
      list(APPEND group_patterns ${patterns})
      math(EXPR group_bytes "${group_bytes} + ${bytes}")
    endif()
  endforeach()
  vt_flush_source_group()
  string(JOIN ":" missed ${all_patterns})
  add_test(NAME ${name}/rest COMMAND ${target} --gtest_brief=1 --gtest_filter=${prefix}*-${missed})
  set_tests_properties(${name}/rest PROPERTIES TIMEOUT 900 ENVIRONMENT "${env}")
endfunction()

# Unity builds: each target's sources are compiled in batches, one generated
# source including several, which parses the shared headers once per batch.
# Batches never span folders and split each folder evenly, so adding a source
# changes only its own folder's batches; a layer split into inner folders by
# topic (its README.md gives their order) batches as one folder, its tests as
# another, as many headers are shared across its inner folders (so file-local
# names stay unique across such a layer); the generated sources include each
# file by its path below the project root, so the compiler cache finds a batch
# again from a clone in another folder. A source with its own
# COMPILE_DEFINITIONS gets them defined around its include; a source with its
# own COMPILE_OPTIONS or marked SKIP_UNITY_BUILD_INCLUSION is compiled alone
# (set such properties before the target is made). VT_UNITY=OFF compiles every
# source alone (to find a missing include or a clash quickly).
option(VT_UNITY "Compile each target's sources in batches (unity build)" ON)
set(VT_UNITY_BATCH 12 CACHE STRING "Most library sources of one folder in one unity batch")
set(VT_UNITY_TEST_BATCH 16 CACHE STRING "Most test, fuzz or benchmark sources of one folder in one unity batch")
if(VT_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC warns of a class whose member has a type from an unnamed namespace
  # unless the class is in the main source; in a batch no source is the main
  # one, so the warning would fire on every such class, which stays file-local.
  add_compile_options(-Wno-subobject-linkage)
endif()

# vt_unity_sources(<out-var> <target> <batch size> <sources>...): the sources
# to compile for <target>: the batches and the sources compiled alone.
function(vt_unity_sources out target size)
  if(NOT VT_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(dirs)
  foreach(src ${ARGN})
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    # Options of one source cannot apply to a part of a batch.
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    if(options)
      set(skip ON)
    endif()
    get_filename_component(ext ${src} LAST_EXT)
    if(skip OR NOT ext STREQUAL ".cpp" OR NOT IS_ABSOLUTE ${src})
      list(APPEND result ${src})
      continue()
    endif()
    get_filename_component(dir ${src} DIRECTORY)
    if(VT_SPLIT_LAYER_DIR AND dir MATCHES "^${VT_SPLIT_LAYER_DIR}/[^/]+(/tests)?$")
      if(CMAKE_MATCH_1)
        set(dir ${VT_SPLIT_LAYER_DIR}/tests)
      else()
        set(dir ${VT_SPLIT_LAYER_DIR})
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED files_${key})
      list(APPEND dirs ${dir})
    endif()
    list(APPEND files_${key} ${src})
  endforeach()
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  foreach(dir ${dirs})
    string(MAKE_C_IDENTIFIER "${dir}" key)
    set(files ${files_${key}})
    list(SORT files)
    list(LENGTH files count)
    math(EXPR batches "(${count} + ${size} - 1) / ${size}")
    file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel_dir}" stem)
    set(index 0)
    set(batch 0)
    set(content "// Generated: a unity batch of ${target}.\n")
    foreach(src ${files})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
      set(undefs "")
      if(defs)
        foreach(def ${defs})
          string(FIND "${def}" "=" eq)
          set(def_value "")
          if(eq EQUAL -1)
            set(def_name "${def}")
          else()
            string(SUBSTRING "${def}" 0 ${eq} def_name)
            math(EXPR eq "${eq} + 1")
            string(SUBSTRING "${def}" ${eq} -1 def_value)
          endif()
          string(APPEND content "#define ${def_name} ${def_value}\n")
          string(APPEND undefs "#undef ${def_name}\n")
        endforeach()
      endif()
      string(APPEND content "#include \"${rel}\"\n${undefs}")
      set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR index "${index} + 1")
      # Even split: batch b ends after ceil((b + 1) * count / batches) sources.
      math(EXPR limit "((${batch} + 1) * ${count} + ${batches} - 1) / ${batches}")
      if(index EQUAL limit)
        set(unity_file ${unity_dir}/${stem}_${batch}.cpp)
        file(CONFIGURE OUTPUT ${unity_file} CONTENT "${content}" @ONLY)
        list(APPEND result ${unity_file})
        math(EXPR batch "${batch} + 1")
        set(content "// Generated: a unity batch of ${target}.\n")
      endif()
    endforeach()
  endforeach()
  # The sources stay in the target (not compiled) for editors and so that
  # editing one rebuilds its batch through the batch's dependency file.
  set(${out} ${result} ${ARGN} PARENT_SCOPE)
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
  # A layer split into inner folders by topic batches as one folder.
  set(VT_SPLIT_LAYER_DIR)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/README.md split REGEX "^Inner folders, lowest first:" LIMIT_COUNT 1)
    if(split)
      set(VT_SPLIT_LAYER_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
  endif()
  vt_unity_sources(sources ${name} ${VT_UNITY_BATCH} ${sources})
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
      vt_unity_sources(test_build_sources ${name}_tests ${VT_UNITY_TEST_BATCH} ${test_sources})
      add_executable(${name}_tests ${test_build_sources})
      target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gtest_main GTest::gmock)
      # Test code only drives the libraries, which keep their optimisation:
      # unoptimised it compiles in a third of the time.
      target_compile_options(${name}_tests PRIVATE -O0)
      set_property(GLOBAL APPEND PROPERTY VT_TEST_TARGETS ${name}_tests)
      if(VT_TSAN)
        # The thread-sanitizer build runs only the Threaded* suites.
        vt_add_source_tests(${name} ${name}_tests Threaded
                             "TSAN_OPTIONS=halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan-suppressions.txt"
                             ${test_sources})
      else()
        vt_add_source_tests(${name} ${name}_tests "" "" ${test_sources})
      endif()
    endif()
  endif()
endfunction()
