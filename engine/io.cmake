# Save data and the process's entrance: the writable directory, durable file
# writes, the key-value store, the JNI bridge, the start of the game's process
# (its signals) and the Java host's run of the game. Included from the top level.
# The JNI headers and VM come from the same JDK as the javac that builds the
# Java side (the machine may have several).
find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" _laptap_javac)
  cmake_path(GET _laptap_javac PARENT_PATH _laptap_jdk_bin)
  cmake_path(GET _laptap_jdk_bin PARENT_PATH JAVA_HOME)
endif()
find_package(JNI REQUIRED COMPONENTS JVM)

add_library(engine_io STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/jni_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/jni_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/process_signals.cpp)
set_target_properties(engine_io PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(engine_io PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
# Only the JNI headers: the VM is whoever loads us (the Java host) or a test.
target_include_directories(engine_io SYSTEM PUBLIC ${JNI_INCLUDE_DIRS})
target_link_libraries(engine_io PUBLIC engine_formats)
