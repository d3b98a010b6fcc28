# Dates after 2038 need a 64-bit time_t. A 32-bit glibc target (armhf) has one only with
# _TIME_BITS=64, which in turn needs _FILE_OFFSET_BITS=64, so the whole build gets both
# there; a target without any 64-bit time_t is refused rather than miscounting dates.
include(CheckTypeSize)
set(CMAKE_EXTRA_INCLUDE_FILES time.h)
check_type_size(time_t TOLVEX_TIME_T_SIZE LANGUAGE CXX)
if(TOLVEX_TIME_T_SIZE LESS 8)
  set(CMAKE_REQUIRED_DEFINITIONS -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
  check_type_size(time_t TOLVEX_TIME64_T_SIZE LANGUAGE CXX)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(NOT TOLVEX_TIME64_T_SIZE EQUAL 8)
    message(FATAL_ERROR "time_t has ${TOLVEX_TIME_T_SIZE} bytes on this target and no 64-bit "
                        "form: dates after 2038 would be wrong")
  endif()
  add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)
endif()
unset(CMAKE_EXTRA_INCLUDE_FILES)
