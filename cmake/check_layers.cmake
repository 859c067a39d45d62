# Fails when a source file includes a header of a room above its own. Rooms, bottom first: the operating
# system layer, the wire and connection, the mirror rooms in the order they build on each other, the tools.
# The exported headers (zjdwp/...) may be included by every room and include nothing but each other.
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake
set(rooms platform core structure runtime values events tools)

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/include/zjdwp/*.h)
foreach(room ${rooms})
    file(GLOB_RECURSE room_files RELATIVE ${ROOT} ${ROOT}/${room}/*.h ${ROOT}/${room}/*.cpp)
    list(APPEND files ${room_files})
endforeach()

set(faults "")
foreach(file ${files})
    string(REGEX MATCH "^[^/]+" own ${file})
    list(FIND rooms ${own} own_rank)
    file(STRINGS ${ROOT}/${file} lines REGEX "^#include \"")
    foreach(line ${lines})
        string(REGEX MATCH "\"([^\"/]+)/" _ "${line}")
        set(target ${CMAKE_MATCH_1})
        if(target STREQUAL "" OR target STREQUAL "zjdwp")
            continue()
        endif()
        if(own STREQUAL "include")
            string(APPEND faults "\n  ${file}: an exported header includes ${line}")
            continue()
        endif()
        list(FIND rooms ${target} target_rank)
        if(target_rank EQUAL -1)
            continue()  # a header of the tool's own folder
        endif()
        if(target_rank GREATER own_rank)
            string(APPEND faults "\n  ${file} (${own}) includes upward: ${line}")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "includes that point up out of their room:${faults}")
endif()
message(STATUS "every include points down or within its room")
