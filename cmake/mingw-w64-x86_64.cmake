# Cross build for 64-bit Windows with Debian's mingw-w64 (the win32 thread
# model, so that no winpthread DLL is needed). Used for the libraries and the
# programs alike. Pass the prefix holding the cross-built libraries as
# CMAKE_FIND_ROOT_PATH; nothing of the host's is ever found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TILECAST_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TILECAST_MINGW}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TILECAST_MINGW}-g++-win32)
set(CMAKE_RC_COMPILER ${TILECAST_MINGW}-windres)

# Headers and libraries come only from the root path; programs (nasm, the
# host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in: the programs need no DLL but the system's own. No
# link time in the header, and release programs stripped by the linker (strip
# itself would stamp the time again), so that the same sources give the same
# programs wherever they are built; the tested programs are the shipped ones.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
