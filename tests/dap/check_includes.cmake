# Fails when a file of the debug adapter includes a header of the library's own rooms: the adapter is built
# on the public interface alone (<zjdwp/...>), beside its own headers and the standard and system ones.
# Run as: cmake -DDIR=<tools/dap> -P check_includes.cmake
file(GLOB_RECURSE files ${DIR}/*.h ${DIR}/*.cpp)
set(faults "")
foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^#include")
    foreach(line ${lines})
        if(line MATCHES "^#include [<\"](platform|core|structure|runtime|values|events|tests)/")
            string(APPEND faults "\n  ${file}: ${line}")
        elseif(line MATCHES "^#include \"" AND NOT line MATCHES "^#include \"tools/dap/")
            string(APPEND faults "\n  ${file}: ${line}")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "the adapter includes more than the library's public interface:${faults}")
endif()
message(STATUS "the adapter includes only <zjdwp/...> of the library")
