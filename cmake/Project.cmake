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

# Unity builds: each target's sources are compiled in batches, one generated
# source including several, which parses the shared headers once per batch.
# Batches never span folders and split each folder evenly, so adding a source
# changes only its own folder's batches; the generated sources include each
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
        vt_add_source_tests(${name} ${name}_tests Threaded TSAN_OPTIONS=halt_on_error=1 ${test_sources})
      else()
        vt_add_source_tests(${name} ${name}_tests "" "" ${test_sources})
      endif()
    endif()
  endif()
endfunction()
