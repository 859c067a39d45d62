# Runs `zsim --run` from another directory and compares what it prints with EXPECTED:
# cmake -DZSIM=... -DEXPECTED=... -P run_demo.cmake
execute_process(COMMAND ${ZSIM} --run WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
    OUTPUT_VARIABLE printed ERROR_VARIABLE complaints RESULT_VARIABLE code TIMEOUT 60)
file(READ ${EXPECTED} expected)
# zsim.exe ends its lines as Windows does.
string(REPLACE "\r\n" "\n" printed "${printed}")
if(NOT code STREQUAL "0")
    message(FATAL_ERROR "zsim --run ended with ${code}: ${complaints}")
endif()
if(NOT complaints STREQUAL "")
    message(FATAL_ERROR "zsim --run wrote to stderr: ${complaints}")
endif()
if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "zsim --run printed\n${printed}\ninstead of\n${expected}")
endif()
