# SPDX-License-Identifier: MIT
#
# Cross build of the 32-bit Windows DLL with the Debian mingw-w64 toolchain.
#
#   cmake -S . -B build-win32 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
#
# The -posix compilers use the POSIX thread model, so std::thread, std::mutex
# and thread_local work, backed by winpthreads. Everything is linked with
# -static: the DLL and the test programs then depend on KERNEL32.dll and
# msvcrt.dll only, not on libgcc_s_dw2-1.dll, libstdc++-6.dll or
# libwinpthread-1.dll (-static-libgcc -static-libstdc++ alone still leaves
# libwinpthread-1.dll). ar, nm, objdump, dlltool and windres are found from
# the compiler prefix. Test programs run under Wine through scripts/wine-run.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KAVMIR_MINGW_TRIPLET i686-w64-mingw32)

set(CMAKE_C_COMPILER ${KAVMIR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVMIR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVMIR_MINGW_TRIPLET}-windres)
# Headers and libraries come from the MinGW sysroot only; build tools from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVMIR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Reals in IEEE double, as the 64-bit build computes them: SSE2 arithmetic
# instead of the x87's extended precision, which rounds some quotients
# differently (87 / 160 x 100 would print 54.38 %, not 54.37 %). Every
# 32-bit Windows machine of this century has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# add_test() and ctest run the .exe test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
