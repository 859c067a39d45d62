# GoogleTest for a cross build, compiled with the same toolchain from the sources of Debian's googletest
# package, whose own build names its targets as find_package(GTest) does (GTest::gtest, GTest::gtest_main).
set(ZJDWP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest keeps its own warning flags: ours would make its warnings errors.
get_directory_property(zjdwp_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${ZJDWP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${zjdwp_saved_options}")
