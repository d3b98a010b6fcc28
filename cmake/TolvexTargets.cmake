# Shared functions for test, benchmark and tool folders.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)

# tolvex_test(NAME LABEL label SOURCES ... [LIBS ...])
# One GoogleTest executable; each test case becomes a CTest entry carrying the label.
function(tolvex_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TOLVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TOLVEX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()

# tolvex_bench(NAME SOURCES ... [LIBS ...])
# One Google Benchmark executable under bench/ in the build tree; `make bench` runs them.
function(tolvex_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()

# tolvex_add_folder(ABSOLUTE_PATH)
# Adds the folder when it has a CMakeLists.txt, unless the build is for another processor
# and the folder is one of TOLVEX_HOST_ONLY_FOLDERS.
function(tolvex_add_folder folder)
  file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${folder}")
  if(CMAKE_CROSSCOMPILING AND relative IN_LIST TOLVEX_HOST_ONLY_FOLDERS)
    return()
  endif()
  if(EXISTS "${folder}/CMakeLists.txt")
    add_subdirectory(${folder})
  endif()
endfunction()

# Adds every immediate subfolder of the current folder, so a subsystem's tests, benchmark
# or tool arrive with their folder alone.
function(tolvex_add_subfolders)
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(folder IN LISTS folders)
    tolvex_add_folder(${folder})
  endforeach()
endfunction()
