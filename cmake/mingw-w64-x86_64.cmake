# Cross-builds the Windows program with Debian's mingw-w64, posix thread
# variant (the win32 variant has no std::thread), for 64-bit Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMARIND_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${LUMARIND_MINGW_PREFIX}-gcc-posix)
find_program(CMAKE_CXX_COMPILER ${LUMARIND_MINGW_PREFIX}-g++-posix)
find_program(CMAKE_RC_COMPILER ${LUMARIND_MINGW_PREFIX}-windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "Lumarind: ${LUMARIND_MINGW_PREFIX}-g++-posix not found (package g++-mingw-w64-x86-64-posix)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${LUMARIND_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no libstdc++, libgcc or winpthread DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests built for Windows would run under Wine through this launcher.
find_program(LUMARIND_WINE wine)
if(LUMARIND_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMARIND_WINE})
endif()
