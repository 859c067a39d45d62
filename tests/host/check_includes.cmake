# Fails when the host layer includes more than the library's public interface: its sources and headers
# include <zjdwp/...> (the exported headers and its own), the standard and system headers, and in host/ its
# own internal headers and the language's (which it links privately); its exported headers include
# <zjdwp/...> alone, so that they show nothing of the language.
# Run as: cmake -DROOT=<source dir> -P check_includes.cmake
file(GLOB_RECURSE sources ${ROOT}/host/*.cpp ${ROOT}/host/*.h)
file(GLOB headers ${ROOT}/include/zjdwp/host/*.h)
set(faults "")
foreach(file ${sources} ${headers})
    file(STRINGS ${file} lines REGEX "^#include")
    foreach(line ${lines})
        if(line MATCHES "^#include [<\"](platform|core|structure|runtime|values|events|tests|tools)/")
            string(APPEND faults "\n  ${file}: ${line}")
        elseif(line MATCHES "^#include \"" AND NOT line MATCHES "^#include \"(host|language)/")
            string(APPEND faults "\n  ${file}: ${line}")
        elseif(file MATCHES "/include/zjdwp/host/" AND line MATCHES "^#include \"")
            string(APPEND faults "\n  ${file}: ${line}")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "the host layer includes more than the library's public interface:${faults}")
endif()
message(STATUS "the host layer includes only <zjdwp/...> of the library")
