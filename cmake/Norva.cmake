# Helpers that let every folder add its sources without editing shared files.

# norva_library(<name> [DEPS targets...])
# A library from every .cpp/.h/.ui/.qrc under the current folder (recursively), except
# main.cpp files, which belong to the folder's program.
function(norva_library name)
    cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
    norva_folder_sources(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# norva_split_library(<core> <gui> {CORE|GUI} <names...> [EXCLUDE <regexes...>]
#                     CORE_DEPS <targets...> DEPS <targets...>)
# Two libraries from every .cpp/.h/.ui/.qrc under the current folder (main.cpp and what
# an EXCLUDE regex matches left out): the core one on CORE_DEPS only (Qt Core, never a
# widget library), so that a core file including a widget header fails to build; the GUI
# one over the core and DEPS. Either the core's files are named (CORE) and the GUI takes
# the rest, or the GUI's are (GUI) and the core takes the rest. A name is a sub-folder
# when it ends with "/", a file when it has an extension, else a stem (its .cpp, .h and
# .ui), relative to this folder.
function(norva_split_library core gui)
    cmake_parse_arguments(A "" "" "CORE;GUI;EXCLUDE;CORE_DEPS;DEPS" ${ARGN})
    if((A_CORE AND A_GUI) OR (NOT A_CORE AND NOT A_GUI))
        message(FATAL_ERROR "norva_split_library(${core} ${gui}): name either the CORE or the GUI files")
    endif()
    norva_folder_sources(all)
    foreach(r ${A_EXCLUDE})
        list(FILTER all EXCLUDE REGEX "${r}")
    endforeach()
    set(named)
    foreach(n ${A_CORE} ${A_GUI})
        set(base ${CMAKE_CURRENT_SOURCE_DIR}/${n})
        if(n MATCHES "/$")
            file(GLOB_RECURSE s CONFIGURE_DEPENDS ${base}*.cpp ${base}*.h ${base}*.ui)
        elseif(n MATCHES "\\.[a-z]+$")
            set(s ${base})
        else()
            file(GLOB s CONFIGURE_DEPENDS ${base}.cpp ${base}.h ${base}.ui)
        endif()
        if(NOT s)
            message(FATAL_ERROR "norva_split_library(${core} ${gui}): ${n} names no file")
        endif()
        list(APPEND named ${s})
    endforeach()
    set(rest ${all})
    list(REMOVE_ITEM rest ${named})
    set(kept)
    foreach(f ${all})
        if(NOT f IN_LIST rest)
            list(APPEND kept ${f})
        endif()
    endforeach()
    if(A_CORE)
        set(core_srcs ${kept})
        set(gui_srcs ${rest})
    else()
        set(core_srcs ${rest})
        set(gui_srcs ${kept})
    endif()
    add_library(${core} STATIC ${core_srcs})
    target_include_directories(${core} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${core} PUBLIC ${A_CORE_DEPS})
    add_library(${gui} STATIC ${gui_srcs})
    target_include_directories(${gui} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${gui} PUBLIC ${core} ${A_DEPS})
endfunction()

# norva_folder_sources(<out>): every .cpp/.h/.ui/.qrc under the current folder, main.cpp
# files left out.
function(norva_folder_sources out)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# norva_shows_host_text([TARGETS <targets...>] [SOURCES <files...>])
# The lossy encoder (Encode in platform/codepage.h; FromUnicode, UnicodeToBig5 and
# UnicodeToGB2312 in platform/qcodepage.h), which writes "?" for a character the code page
# lacks, is declared only for the targets and source files named here: code that paints or
# shows host text, and the tests, which make fixtures with it. Anywhere else its names are
# undeclared and a file that calls it fails to build, so text that is stored or sent goes
# through the strict encoder (platform/fieldtext.h). SOURCES are named from the folder
# that makes their target.
function(norva_shows_host_text)
    cmake_parse_arguments(A "" "" "TARGETS;SOURCES" ${ARGN})
    foreach(t ${A_TARGETS})
        target_compile_definitions(${t} PRIVATE NORVA_SHOWS_HOST_TEXT)
    endforeach()
    if(A_SOURCES)
        set_property(SOURCE ${A_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS NORVA_SHOWS_HOST_TEXT)
    endif()
endfunction()

# norva_tests(<lib-target>)
# Every sub-folder of the current tests folder is one test program made of all
# its .cpp files. A folder with its own CMakeLists.txt is added as it is; one
# without a main.cpp gets GoogleTest's main. Tests run with the offscreen Qt
# platform, and NORVA_HOME points at a fresh folder per test program.
function(norva_tests lib)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    foreach(child ${children})
        set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${child})
        if(NOT IS_DIRECTORY ${dir})
            continue()
        endif()
        if(EXISTS ${dir}/CMakeLists.txt)
            add_subdirectory(${child})
            continue()
        endif()
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        if(NOT srcs)
            continue()
        endif()
        set(t test_${area}_${child})
        add_executable(${t} ${srcs})
        target_include_directories(${t} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(${t} PRIVATE ${lib} GTest::gtest GTest::gmock Qt6::Test)
        norva_shows_host_text(TARGETS ${t})
        if(NOT EXISTS ${dir}/main.cpp)
            target_link_libraries(${t} PRIVATE GTest::gtest_main)
        endif()
        target_compile_definitions(${t} PRIVATE
            NORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            NORVA_TEST_DATA="${dir}"
            NORVA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
        add_test(NAME ${area}/${child} COMMAND ${t})
        set(home ${CMAKE_BINARY_DIR}/testhome/${area}_${child})
        set_tests_properties(${area}/${child} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NORVA_HOME=${home};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1"
            TIMEOUT 600)
        norva_gtest_skips(${area}/${child})
    endforeach()
endfunction()

# norva_gtest_skips(<test>...)
# A GoogleTest program that skipped tests (GTEST_SKIP: a peer or display missing) shows
# as skipped in CTest's summary. It counts only when the output ends with GoogleTest's
# list of skipped tests: a failure, a sanitizer report or a crash prints after that list,
# so such a run still fails.
function(norva_gtest_skips)
    set(line "\\[  SKIPPED \\] ")
    set(tail "(\n *YOU HAVE [0-9]+ DISABLED TESTS?\n*)?")
    set_tests_properties(${ARGN} PROPERTIES SKIP_REGULAR_EXPRESSION
        "${line}[0-9]+ tests?, listed below:\n(${line}[^\n]*\n)*${tail}$")
endfunction()

# norva_own_entry(<test> <Suite.Case> [LEAVE_OUT <gtest filters...>])
# A case that skips on many machines (it needs an X server, or must not run as root) gets a
# CTest entry of its own, "<test>/<Suite.Case>", so that its skip shows as that entry's
# while the program's entry reports its other cases as passed. LEAVE_OUT names cases the
# program runs only from inside another case, which neither entry runs by itself.
function(norva_own_entry test case)
    cmake_parse_arguments(A "" "" "LEAVE_OUT" ${ARGN})
    string(REPLACE "/" "_" stem ${test})
    get_test_property(${test} ENVIRONMENT env)
    get_test_property(${test} TIMEOUT timeout)
    get_test_property(${test} GTEST_LEFT_OUT left)
    if(NOT left)
        set(left ${A_LEAVE_OUT})
    else()
        list(APPEND left ${A_LEAVE_OUT})
    endif()
    list(APPEND left ${case})
    list(JOIN left ":" negative)
    string(REPLACE "/testhome/${stem}" "/testhome/${stem}_${case}" own_env "${env}")
    add_test(NAME ${test}/${case} COMMAND test_${stem})
    set_tests_properties(${test}/${case} PROPERTIES
        ENVIRONMENT "${own_env};GTEST_FILTER=${case}" TIMEOUT ${timeout})
    list(FILTER env EXCLUDE REGEX "^GTEST_FILTER=")
    set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "${env};GTEST_FILTER=-${negative}" GTEST_LEFT_OUT "${left}")
    norva_gtest_skips(${test}/${case})
endfunction()

# norva_fuzz_test(<test name> TARGET <target> SOURCES <files...> [DEPENDS <files...>]
#                 [LINK <flags...>] [QTCORE] ARGS <libFuzzer bounds...> TIMEOUT <s>)
# A libFuzzer program built with clang beside the main build (the core under test is
# plain C++; QTCORE adds Qt Core's headers and library), run as one test over a fresh
# corpus folder plus the seeds in the folder's corpus/ (only the seeds, once each, with
# NORVA_FUZZ_SEEDS_ONLY); undefined behaviour stops it like a crash. Left out when clang
# is absent.
function(norva_fuzz_test name)
    cmake_parse_arguments(A "QTCORE" "TARGET;TIMEOUT" "SOURCES;DEPENDS;LINK;ARGS" ${ARGN})
    if(NORVA_FUZZ_SEEDS_ONLY)
        list(APPEND A_ARGS -runs=0)
    endif()
    find_program(NORVA_CLANGXX NAMES clang++-14 clang++)
    if(NOT NORVA_CLANGXX)
        message(STATUS "clang++ not found: the fuzz test ${name} is left out")
        return()
    endif()
    set(flags -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
              -I${CMAKE_SOURCE_DIR}/src)
    set(link ${A_LINK})
    if(A_QTCORE)
        get_target_property(qt_inc Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
        list(APPEND flags -fPIC)
        foreach(d ${qt_inc})
            list(APPEND flags -isystem ${d})
        endforeach()
        list(APPEND link $<TARGET_FILE:Qt6::Core>)
    endif()
    set(exe ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_fuzzer)
    add_custom_command(
        OUTPUT ${exe}
        COMMAND ${NORVA_CLANGXX} ${flags} ${A_SOURCES} ${link} -o ${exe}
        DEPENDS ${A_SOURCES} ${A_DEPENDS}
        COMMENT "Building the fuzzer ${A_TARGET}")
    add_custom_target(${A_TARGET} ALL DEPENDS ${exe})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus)
    add_test(NAME ${name}_corpus COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus})
    set_tests_properties(${name}_corpus PROPERTIES FIXTURES_SETUP ${A_TARGET}_corpus)
    set(artifacts ${CMAKE_CURRENT_BINARY_DIR}/fuzz-artifacts)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     ${CMAKE_COMMAND} -DNAME=${name} -DARTIFACTS=${artifacts} -P ${NORVA_FUZZ_RUNNER} --
                     ${exe} ${A_ARGS} -rss_limit_mb=1024 -timeout=5
                     -artifact_prefix=${artifacts}/ ${corpus} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} FIXTURES_REQUIRED ${A_TARGET}_corpus)
endfunction()

# The fuzz tests' runner: picks the run's seed (NORVA_FUZZ_SEED in the environment replays
# one), prints it, keeps the inputs that crash in the build folder and says where.
set(NORVA_FUZZ_RUNNER ${CMAKE_BINARY_DIR}/norva_fuzz_run.cmake)
file(WRITE ${NORVA_FUZZ_RUNNER} [=[
set(command)
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(take)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
        set(take ON)
    endif()
endforeach()
if(DEFINED ENV{NORVA_FUZZ_SEED} AND NOT "$ENV{NORVA_FUZZ_SEED}" STREQUAL "")
    set(seed "$ENV{NORVA_FUZZ_SEED}")
else()
    string(RANDOM LENGTH 1 ALPHABET 123456789 first)
    string(RANDOM LENGTH 8 ALPHABET 0123456789 rest)
    set(seed "${first}${rest}")
endif()
file(MAKE_DIRECTORY "${ARTIFACTS}")
message("fuzz seed ${seed} (replay: NORVA_FUZZ_SEED=${seed} ctest -R '^${NAME}$'); "
        "crashing inputs go to ${ARTIFACTS}/")
execute_process(COMMAND ${command} -seed=${seed} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    file(GLOB kept "${ARTIFACTS}/*")
    message(FATAL_ERROR "fuzzing failed (${rc}) with seed ${seed}; inputs kept: ${kept}")
endif()
]=])
