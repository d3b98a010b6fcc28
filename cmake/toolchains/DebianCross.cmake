# Shared part of the ARM toolchain files: Debian's cross compiler for TOLVEX_CROSS_TRIPLET,
# the target's libraries from multiarch packages (libfoo-dev:ARCH, installed by
# `tools/bootstrap --cross`), and qemu-user to run what is built, tests and their discovery
# included.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TOLVEX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TOLVEX_CROSS_TRIPLET}-g++)

# Multiarch keeps the target's libraries in /usr/lib/TRIPLET and its architecture-specific
# headers in /usr/include/TRIPLET, which the cross compiler does not search by itself.
# -idirafter looks there last, so nothing shadows the compiler's own headers.
set(CMAKE_LIBRARY_ARCHITECTURE ${TOLVEX_CROSS_TRIPLET})
set(CMAKE_C_FLAGS_INIT "-idirafter /usr/include/${TOLVEX_CROSS_TRIPLET}")
set(CMAKE_CXX_FLAGS_INIT "-idirafter /usr/include/${TOLVEX_CROSS_TRIPLET}")
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TOLVEX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")

find_program(TOLVEX_QEMU ${TOLVEX_CROSS_QEMU})
if(NOT TOLVEX_QEMU)
  message(FATAL_ERROR "${TOLVEX_CROSS_QEMU} not found: run tools/bootstrap --cross")
endif()
# No -L prefix: the target's loader and libraries are the multiarch ones, installed with
# the libraries the tests link (libssl3:ARCH and the rest). Taking the loader from the
# cross toolchain's folder would pair it with the multiarch C library, a mix that hangs
# at the first thread.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVEX_QEMU})
