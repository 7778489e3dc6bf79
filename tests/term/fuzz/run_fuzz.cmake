# Builds the libFuzzer target with clang in its own folder and runs it for SECONDS.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SUB} -B ${BIN} -G Ninja -DCMAKE_MAKE_PROGRAM=${MAKE}
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=Debug -DNORVA_ROOT=${ROOT}
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "configuring the fuzz build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "building the fuzz target failed")
endif()
file(MAKE_DIRECTORY ${BIN}/corpus)
execute_process(COMMAND ${BIN}/screen_fuzz -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
                        -print_final_stats=1 -artifact_prefix=${BIN}/ ${BIN}/corpus ${SEEDS}
                RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "the fuzzer found a fault (exit ${rc}); the input is saved in ${BIN}")
endif()
