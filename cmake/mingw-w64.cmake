# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which C++'s threads
# and std::filesystem need). Only the mingw sysroot and the prefixes given in CMAKE_PREFIX_PATH (the SDL 2
# that scripts/windows-deps.sh builds) are searched: no library or header of the host can leak into the build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_AR ${triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triplet}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefixes of CMAKE_PREFIX_PATH are searched as they are, not under the sysroot.
set(CMAKE_FIND_NO_INSTALL_PREFIX ON)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_PREFIX_PATH)
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
endforeach()

# pkg-config sees only the Windows libraries' own .pc files, never the host's.
set(pkg_config_folders)
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND pkg_config_folders ${prefix}/lib/pkgconfig)
endforeach()
list(APPEND pkg_config_folders /usr/${triplet}/lib/pkgconfig)
list(JOIN pkg_config_folders ":" pkg_config_libdir)
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_libdir}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs the build runs on this machine (the tests) run under the 64-bit Wine.
find_program(DELVARO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(DELVARO_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DELVARO_WINE64} CACHE STRING "")
endif()
