# The JSON library is headers alone. A cross build takes the build machine's copy of them (Debian's
# nlohmann-json3-dev) as its target nlohmann_json::nlohmann_json, copied into the build folder so that the
# cross-compiler sees those headers and none other of the build machine's.
find_path(ZJDWP_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(ZJDWP_NLOHMANN_JSON_INCLUDE AND NOT TARGET nlohmann_json::nlohmann_json)
    set(zjdwp_json_copy ${CMAKE_BINARY_DIR}/nlohmann_json/include)
    file(COPY ${ZJDWP_NLOHMANN_JSON_INCLUDE}/nlohmann DESTINATION ${zjdwp_json_copy})
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${zjdwp_json_copy})
    set(nlohmann_json_FOUND TRUE)
endif()
