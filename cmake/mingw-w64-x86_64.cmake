# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads).
# Used for the libraries (scripts/build-windows-deps) and for Kalindro
# itself (scripts/build-windows). KALINDRO_WINDOWS_PREFIX, when set, is
# where the static libraries were installed; CMake looks for packages there
# and nowhere on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(DEFINED ENV{KALINDRO_WINDOWS_PREFIX})
  set(KALINDRO_WINDOWS_PREFIX $ENV{KALINDRO_WINDOWS_PREFIX})
endif()
if(KALINDRO_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${KALINDRO_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing but Windows' own DLLs at run time: the C++ run time, libgcc and
# winpthread go into every executable and DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
