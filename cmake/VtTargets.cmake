# Helpers shared by every folder's CMakeLists.txt.

# vt_add_library(NAME [LINKS ...] [PRIVATE_LINKS ...] [EXCLUDE_DIRS ...])
# One static library per folder: every .cpp below the current folder (and the headers beside
# them), except those in EXCLUDE_DIRS (subfolders that are libraries of their own).
function(vt_add_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(dir ${ARG_EXCLUDE_DIRS})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(NOT srcs)
    # A folder that has no code yet still offers its target to those that link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${VT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# vt_add_tests(FOLDER LINKS ...)
# Tests of one top folder, from tests/<folder>/:
#   *_test.cpp  -> <folder>_tests        (main build only)
#   *_fuzz.cpp  -> <folder>_fuzz_tests   (label "fuzz"; also built with ASan/UBSan)
#   *_tsan.cpp  -> <folder>_tsan_tests   (label "tsan"; also built with TSan)
function(vt_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  # support/*.cpp go into every test program of the folder; support/unit/*.cpp only into the
  # unit-test program (e.g. interposed allocators, which the sanitizer runtimes own elsewhere).
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  list(FILTER support EXCLUDE REGEX "/support/unit/")
  file(GLOB_RECURSE unit_support CONFIGURE_DEPENDS ${dir}/support/unit/*.cpp)
  foreach(kind test fuzz tsan)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*_${kind}.cpp)
    if(NOT srcs)
      continue()
    endif()
    if(kind STREQUAL "test")
      if(NOT VT_SANITIZER STREQUAL "")
        continue()
      endif()
      set(target ${folder}_tests)
      set(label unit)
    else()
      if(kind STREQUAL "fuzz" AND VT_SANITIZER STREQUAL "thread")
        continue()
      endif()
      if(kind STREQUAL "tsan" AND VT_SANITIZER STREQUAL "address")
        continue()
      endif()
      set(target ${folder}_${kind}_tests)
      set(label ${kind})
    endif()
    set(extra)
    if(kind STREQUAL "test")
      set(extra ${unit_support})
    endif()
    add_executable(${target} ${srcs} ${support} ${extra})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${VT_SOURCE_DIR} ${dir})
    target_compile_definitions(${target} PRIVATE
      VT_TEST_DATA_DIR="${VT_TEST_DATA_DIR}"
      VT_SOURCE_DIR="${VT_SOURCE_DIR}"
      VT_PYTHON="${VT_PYTHON}")
    # Each build directory has a temporary folder of its own, so that builds running side by
    # side (main, sanitizers, other work trees) never share a scratch file.
    set(tmpdir ${CMAKE_CURRENT_BINARY_DIR}/tmp-${target})
    file(MAKE_DIRECTORY ${tmpdir})
    gtest_discover_tests(${target}
      PROPERTIES LABELS ${label} ENVIRONMENT "TEST_TMPDIR=${tmpdir}/"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
    if(NOT label STREQUAL "unit")
      set_property(GLOBAL APPEND PROPERTY VT_SANITIZED_TESTS ${target})
    endif()
  endforeach()
endfunction()
