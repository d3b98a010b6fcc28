# 32-bit ARM with hardware floating point (the phone's armeabi-v7a): `cmake --preset armhf`.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TOLVEX_CROSS_TRIPLET arm-linux-gnueabihf)
set(TOLVEX_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
