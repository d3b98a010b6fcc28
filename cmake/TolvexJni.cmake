# The JDK for jni.h, libjvm and javac. FindJNI needs JAVA_HOME when several JDKs are
# installed; derive it from the javac on PATH (two folders up) when it is not set.
if(NOT DEFINED ENV{JAVA_HOME} AND NOT DEFINED JAVA_HOME)
  find_program(TOLVEX_JAVAC javac REQUIRED)
  file(REAL_PATH "${TOLVEX_JAVAC}" javac_path)
  cmake_path(GET javac_path PARENT_PATH jdk_bin)
  cmake_path(GET jdk_bin PARENT_PATH jdk_home)
  set(JAVA_HOME "${jdk_home}")
endif()

if(CMAKE_CROSSCOMPILING)
  # The JNI headers are plain C and fit any target; the VM and the Java parts (host
  # stand-in, jni tests) are the desktop's alone, so only the headers are looked for.
  find_path(JNI_INCLUDE_DIR jni.h PATHS "${JAVA_HOME}/include" "$ENV{JAVA_HOME}/include"
    NO_DEFAULT_PATH REQUIRED)
  set(JNI_INCLUDE_DIRS "${JNI_INCLUDE_DIR}" "${JNI_INCLUDE_DIR}/linux")
  return()
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java REQUIRED COMPONENTS Development)
include(UseJava)
