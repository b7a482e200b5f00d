# One folder, one library: every .cpp in the folder is compiled, its headers are the interface.
# Includes are rooted at the project: #include "engine/core/object.h".
function(gumlab_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  # GCC 12 at -O3 reports std::string concatenation as overlapping memcpy (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(GUMLAB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(gumlab_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    gumlab_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# tests/<dir>/*.cpp become one gtest binary, each test registered with ctest under a label.
function(gumlab_tests dir)
  cmake_parse_arguments(T "" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${dir}")
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock gumlab_test_main)
  target_compile_definitions(${exe} PRIVATE GUMLAB_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    GUMLAB_CONTENT="${PROJECT_SOURCE_DIR}/content")
  gumlab_warnings(${exe})
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${T_LABEL}
    ENVIRONMENT "GUMLAB_CONTENT=${PROJECT_SOURCE_DIR}/content;${GUMLAB_TEST_HOME_ENV}")
endfunction()
