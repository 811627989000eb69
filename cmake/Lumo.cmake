# Shared build helpers: one static library per folder, tests, benchmarks, fuzzers.

set(LUMO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND LUMO_WARNINGS -Wshadow=local)
endif()

# Adds every direct child folder of DIR that has a CMakeLists.txt, in name order.
function(lumo_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/${dir}
       ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir}/${child} ${PROJECT_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# lumo_library(NAME [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
# Without SOURCES, every .cpp of the folder is compiled. Headers are included
# from the repository root ("support/text/Text.h").
function(lumo_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LUMO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
endfunction()

# lumo_test(NAME SOURCES ... [LIBS ...]) — one GoogleTest executable, its cases
# discovered when ctest runs.
function(lumo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "LUMO_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# lumo_bench(NAME SOURCES ... [LIBS ...]) — built, never run by ctest.
function(lumo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# lumo_fuzzer(NAME SOURCES ... [LIBS ...]) — a libFuzzer target (clang only).
function(lumo_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# lumo_data_files(TARGET FILES ... [SUBFOLDER dir]) — copies shipped data beside the
# programs (LUMO_DATA_OUTPUT_DIR[/dir]), where they look for it, as target TARGET.
function(lumo_data_files target)
  cmake_parse_arguments(D "" "SUBFOLDER" "FILES" ${ARGN})
  set(dest ${LUMO_DATA_OUTPUT_DIR})
  set(shown "")
  if(D_SUBFOLDER)
    set(dest ${dest}/${D_SUBFOLDER})
    set(shown "${D_SUBFOLDER}/")
  endif()
  set(outputs)
  foreach(file IN LISTS D_FILES)
    get_filename_component(name ${file} NAME)
    add_custom_command(
      OUTPUT ${dest}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${dest}/${name}
      DEPENDS ${file}
      COMMENT "Copying ${shown}${name}"
      VERBATIM)
    list(APPEND outputs ${dest}/${name})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
