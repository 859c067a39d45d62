# Cross build for 32-bit Windows, the product, with Debian's g++-mingw-w64-i686-posix; its programs run under
# Wine's 32-bit loader in a 32-bit prefix.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZJDWP_MINGW_TRIPLE i686-w64-mingw32)
set(ZJDWP_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
