# Toolchain for 32-bit Windows. Only the -posix compilers have std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# SSE2 arithmetic rounds as the native build does. The host and generated code call in with a stack
# that is only 4-byte aligned.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")

# Where scripts/setup puts wxWidgets and asmjit.
if(DEFINED ENV{KAZO_CACHE})
  set(kazo_cache "$ENV{KAZO_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(kazo_cache "$ENV{XDG_CACHE_HOME}/kazo")
else()
  set(kazo_cache "$ENV{HOME}/.cache/kazo")
endif()
set(KAZO_DEPENDENCIES "${kazo_cache}/mingw32" CACHE PATH "Prefix of the cross-built dependencies")

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 "${KAZO_DEPENDENCIES}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
