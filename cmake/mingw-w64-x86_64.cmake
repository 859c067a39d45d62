# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix; its programs run under wine64 in a
# 64-bit prefix.
#   cmake -S . -B build-windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZJDWP_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZJDWP_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
