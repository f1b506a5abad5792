# Cross-compiles the 32-bit Windows program with MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_prefix i686-w64-mingw32)

# The win32 thread model needs no winpthread runtime.
find_program(_cxx NAMES ${_prefix}-g++-win32 ${_prefix}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${_cxx})
find_program(_cc NAMES ${_prefix}-gcc-win32 ${_prefix}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${_cc})
set(CMAKE_RC_COMPILER ${_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
