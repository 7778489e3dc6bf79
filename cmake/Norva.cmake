# Helpers that let every folder add its sources without editing shared files.

# norva_library(<name> [DEPS targets...])
# A library from every .cpp/.h/.ui under the current folder (recursively),
# except main.cpp files, which belong to the folder's program.
function(norva_library name)
    cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    set(has_cpp FALSE)
    foreach(s ${srcs})
        if(s MATCHES "\\.cpp$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(NOT has_cpp)
        # A folder with no sources yet still gives a target, so others can link it.
        set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${stub} "// empty\n")
        list(APPEND srcs ${stub})
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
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
    endforeach()
endfunction()
