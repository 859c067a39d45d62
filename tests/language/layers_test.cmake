# The layer check refuses a language file that includes anything of another room, of the exported
# interface or of the tools, and a library room that includes the language; it passes the language's own
# includes and the standard library's. Each case is a small tree of its own under WORK.
# Run as: cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P layers_test.cmake
set(cases
    "language/probe.h|#include \"core/packet.h\"|refused"
    "language/probe.h|#include \"structure/reference_type.h\"|refused"
    "language/probe.h|#include \"values/zemlo_value.h\"|refused"
    "language/probe.cpp|#include \"zjdwp/constants.h\"|refused"
    "language/probe.cpp|#include <zjdwp/zjdwp.h>|refused"
    "language/probe.h|#include \"tools/zsim/cell.h\"|refused"
    "language/probe.h|#include \"platform/sync.h\"|refused"
    "events/probe.h|#include \"language/value.h\"|refused"
    "language/probe.h|#include \"language/value.h\"|passed"
    "language/probe.cpp|#include <vector>|passed"
    "tools/zsim/probe.h|#include \"language/value.h\"|passed")
set(index 0)
foreach(case ${cases})
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 path)
    list(GET parts 1 include)
    list(GET parts 2 expected)
    set(root ${WORK}/case${index})
    math(EXPR index "${index} + 1")
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/${path} "${include}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(result EQUAL 0)
        set(got passed)
    else()
        set(got refused)
    endif()
    if(NOT got STREQUAL expected)
        message(FATAL_ERROR "${path} with ${include}: ${got}, not ${expected}:\n${out}")
    endif()
    if(got STREQUAL refused AND NOT out MATCHES "${path}")
        message(FATAL_ERROR "${path} with ${include}: refused without naming the file:\n${out}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${index} trees checked")
