# Builds the libFuzzer target with clang in its own folder and runs it for SECONDS (with
# SEEDS_ONLY on: over the seed inputs once, without fuzzing).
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
file(MAKE_DIRECTORY ${BIN}/corpus ${BIN}/fuzz-artifacts)
# The run's seed: NORVA_FUZZ_SEED in the environment replays one.
if(DEFINED ENV{NORVA_FUZZ_SEED} AND NOT "$ENV{NORVA_FUZZ_SEED}" STREQUAL "")
    set(seed "$ENV{NORVA_FUZZ_SEED}")
else()
    string(RANDOM LENGTH 1 ALPHABET 123456789 first)
    string(RANDOM LENGTH 8 ALPHABET 0123456789 rest)
    set(seed "${first}${rest}")
endif()
message("fuzz seed ${seed} (replay: NORVA_FUZZ_SEED=${seed} ctest -R '^term/fuzz$'); "
        "crashing inputs go to ${BIN}/fuzz-artifacts/")
if(SEEDS_ONLY)
    set(bound -runs=0)
else()
    set(bound -max_total_time=${SECONDS})
endif()
execute_process(COMMAND ${BIN}/screen_fuzz -seed=${seed} ${bound} -timeout=10 -rss_limit_mb=2048
                        -print_final_stats=1 -artifact_prefix=${BIN}/fuzz-artifacts/ ${BIN}/corpus ${SEEDS}
                RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "the fuzzer found a fault (exit ${rc}) with seed ${seed}; the input is saved in "
                        "${BIN}/fuzz-artifacts/")
endif()
