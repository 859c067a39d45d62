# What the cross builds for Windows with Debian's MinGW-w64 share; cmake/mingw-w64-i686.cmake and
# cmake/mingw-w64-x86_64.cmake set ZJDWP_MINGW_TRIPLE and ZJDWP_WINE_ARCH first. The -posix variant is the one
# whose standard library has std::thread and std::mutex (over winpthreads).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZJDWP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZJDWP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZJDWP_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only; programs (java, wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZJDWP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthreads) is linked into the DLL and every program, so that
# nothing but the system's own DLLs needs to stand beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
