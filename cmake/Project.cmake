# Shared build helpers: one library target per folder, tests and benchmarks.

set(QD_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(QD_ROOT ${QD_ROOT} ABSOLUTE)

set(QD_WARNINGS -Wall -Wextra -Werror)

if(QD_SANITIZE)
  # -fsanitize=undefined leaves out float-to-integer conversions out of range.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  add_compile_definitions(QD_SANITIZE=1)
endif()

# A separate build of the capture's tests with ThreadSanitizer (build-tsan).
option(QD_TSAN "Build with ThreadSanitizer" OFF)
if(QD_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(QD_TSAN=1)
endif()

# The JDK the host class is built with and the tests embed.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
endif()

# The fuzz build (tests/fuzz/fuzz.sh): clang, every library instrumented for
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer; clang's
# warnings differ from GCC's, so they do not stop this build.
if(QD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(QD_WARNINGS -Wall -Wextra)
endif()

# qd_library(<target> [DEPS public...] [PRIVATE_DEPS private...] [SOURCES ...])
# Without SOURCES every .c/.cpp below the current folder is taken.
function(qd_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${QD_ROOT})
  target_compile_options(${target} PRIVATE ${QD_WARNINGS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# qd_executable(<target> SOURCES ... [DEPS ...])
function(qd_executable target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${QD_ROOT})
  target_compile_options(${target} PRIVATE ${QD_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  endif()
endfunction()

# qd_test(<name> LABEL <area> SOURCES ... [DEPS ...] [JNI] [GL] [SLOW] [ENV k=v ...])
# One GoogleTest binary; every test case becomes a CTest test labelled with
# the area and, where it applies, "jni" (embeds a VM), "gl" (needs the
# headless GL context) and "slow" (left out of the sanitizer pass).
function(qd_test name)
  cmake_parse_arguments(ARG "JNI;GL;SLOW" "LABEL" "DEPS;SOURCES;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${QD_ROOT})
  target_compile_options(${name} PRIVATE ${QD_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  set(labels ${ARG_LABEL})
  set(env "QD_SOURCE_DIR=${QD_ROOT}" "QD_BINARY_DIR=${CMAKE_BINARY_DIR}" ${ARG_ENV})
  if(ARG_JNI)
    list(APPEND labels jni)
    target_link_libraries(${name} PRIVATE qd_jvm_harness)
    # The VM handles SIGSEGV itself and keeps memory until the process ends.
    list(APPEND env "ASAN_OPTIONS=handle_segv=0:detect_leaks=0:allow_user_segv_handler=1")
  endif()
  if(ARG_GL)
    list(APPEND labels gl)
    # Mesa's driver keeps allocations past eglTerminate and is unloaded, so
    # its leaks cannot be told apart; the logic suites keep leak checking.
    if(NOT ARG_JNI)
      list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endif()
  if(ARG_SLOW)
    list(APPEND labels slow)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # Labels and environment are set by a script run after discovery, since
  # the discovery's PROPERTIES cannot carry lists.
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${env}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# qd_benchmark(<name> SOURCES ... [DEPS ...]): a Google Benchmark program.
# Built with the tests; run by hand (see README), never timed in CTest.
function(qd_benchmark name)
  if(NOT QD_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${QD_ROOT})
  target_compile_options(${name} PRIVATE ${QD_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # A one-pass smoke run, so a benchmark that crashes is caught; the figures
  # come from running the program by hand.
  add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.0001)
  set_tests_properties(bench.${name} PROPERTIES LABELS "bench"
    ENVIRONMENT "QD_SOURCE_DIR=${QD_ROOT};QD_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
