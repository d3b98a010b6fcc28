# 64-bit ARM (the phone's arm64-v8a): `cmake --preset aarch64`.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOLVEX_CROSS_TRIPLET aarch64-linux-gnu)
set(TOLVEX_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
