# Runs what a cross build for Windows made under Wine, with a prefix of its own inside the build folder. The
# prefix is made once, before the first program runs (the discovery of the tests included), so that no two
# programs race to make it.
# The toolchain file names the prefix's kind (ZJDWP_WINE_ARCH): a 32-bit build runs under Wine's 32-bit loader
# in a 32-bit prefix, as where Wine's 32-bit part alone is installed; a 64-bit build under wine64, which Debian
# keeps out of the PATH, in a 64-bit prefix.
if(ZJDWP_WINE_ARCH STREQUAL "win64")
    find_program(ZJDWP_WINE wine64 PATHS /usr/lib/wine /usr/lib64/wine REQUIRED)
else()
    set(ZJDWP_WINE_ARCH win32)
    find_program(ZJDWP_WINE wine REQUIRED)
endif()
find_program(ZJDWP_WINESERVER wineserver REQUIRED)
set(ZJDWP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
# Quiet, and no offer to install the .NET and HTML runtimes.
set(ZJDWP_WINE_ENV WINEARCH=${ZJDWP_WINE_ARCH} WINEPREFIX=${ZJDWP_WINE_PREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ZJDWP_WINE_ENV} ${ZJDWP_WINE})
# The GoogleTest programs run under this instead (cmake/wine_rerun.sh): a run in which Wine itself died as the
# program ended is made once more.
set(ZJDWP_WINE_TEST_EMULATOR ${CMAKE_COMMAND} -E env ${ZJDWP_WINE_ENV} sh ${CMAKE_CURRENT_LIST_DIR}/wine_rerun.sh
    ${ZJDWP_WINE})

add_custom_command(OUTPUT ${ZJDWP_WINE_PREFIX}/system.reg
    # Made anew: a prefix left by another kind of Wine cannot be brought up to date.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZJDWP_WINE_PREFIX}
    COMMAND ${CMAKE_COMMAND} -E env ${ZJDWP_WINE_ENV} ${ZJDWP_WINE} wineboot --init
    # The registry is on disk once the server has ended.
    COMMAND ${CMAKE_COMMAND} -E env ${ZJDWP_WINE_ENV} ${ZJDWP_WINESERVER} --wait
    COMMENT "Making the Wine prefix"
    VERBATIM)
add_custom_target(zjdwp_wine_prefix DEPENDS ${ZJDWP_WINE_PREFIX}/system.reg)

# One Wine server and its services for a whole test run, started before the first test with their output
# elsewhere: started by a test, they would hold that test's output open, and so the test, until they end.
set(ZJDWP_WINE_START
    ${CMAKE_COMMAND} -E env ${ZJDWP_WINE_ENV} sh -c
    "${ZJDWP_WINESERVER} -p 30 </dev/null >/dev/null 2>&1 || true && ${ZJDWP_WINE} cmd /c exit </dev/null >/dev/null 2>&1")
set(ZJDWP_WINE_STOP ${CMAKE_COMMAND} -E env ${ZJDWP_WINE_ENV} ${ZJDWP_WINESERVER} -k)

# A program under Wine cannot start a Linux JVM and watch it: the JVM tests run under the launcher of a build
# for this machine (tests/launcher), which does that for them on the Linux side.
set(ZJDWP_LAUNCHER "" CACHE FILEPATH "zjdwp-launcher built for the build machine, for the JVM tests under Wine")
# A host of the build machine debugs zsim.exe: the end-to-end tests of a build for it, which start zsim.exe
# under Wine instead of their own zsim.
set(ZJDWP_E2E_TESTS "" CACHE FILEPATH "zjdwp_e2e_tests built for the build machine, run against zsim.exe")
# zdb's batch sessions of a build for the build machine, run against zdb.exe.
set(ZJDWP_ZDB_TESTS "" CACHE FILEPATH "zjdwp_zdb_jvm_tests built for the build machine, run against zdb.exe")

# A program of the build as this machine starts it: a script in the build folder that runs it under the
# build's Wine prefix (zsim-under-wine.sh, zdb-under-wine.sh, zjdwp-dap-under-wine.sh). Its path in `out`.
function(zjdwp_under_wine target out)
    set(script ${CMAKE_BINARY_DIR}/${target}-under-wine.sh)
    string(JOIN "' '" environment ${ZJDWP_WINE_ENV})
    file(GENERATE OUTPUT ${script}
        CONTENT "#!/bin/sh\n# ${target} of this build under the build's Wine prefix.\nexec env '${environment}' '${ZJDWP_WINE}' '$<TARGET_FILE:${target}>' \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(${out} ${script} PARENT_SCOPE)
endfunction()
