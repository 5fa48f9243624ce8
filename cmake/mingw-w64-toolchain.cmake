# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (posix threads model, for
# std::thread and std::mutex). QVR_MINGW_PREFIX names the folder tools/setup/windows-deps
# built SDL2, libpng, GoogleTest and the nlohmann-json header into.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-toolchain.cmake \
#     -DQVR_MINGW_PREFIX=$HOME/.cache/qvr-mingw/prefix
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QVR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QVR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QVR_MINGW_TRIPLET}-windres)

if(NOT QVR_MINGW_PREFIX)
  set(QVR_MINGW_PREFIX "$ENV{HOME}/.cache/qvr-mingw/prefix")
endif()
# Kept for try_compile projects, which see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QVR_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QVR_MINGW_TRIPLET} ${QVR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries (libz.a, not the import library of zlib1.dll), so the programs need no
# DLL beside them.
# Windows-GNU.cmake resets the library suffixes after this file, so zlib is named outright.
set(ZLIB_LIBRARY /usr/${QVR_MINGW_TRIPLET}/lib/libz.a CACHE FILEPATH "static zlib")
# Every program, tests included, links the C and C++ runtimes statically: a bare folder (or
# Wine without a prefix full of DLLs) runs them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs and the tools that run at build time run under Wine.
find_program(QVR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QVR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVR_WINE})
endif()
