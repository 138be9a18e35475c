# velm_module(NAME DEPS dep... [EXCLUDE file...]): a static library of every
# .cpp in the calling folder (not its subfolders) but the excluded ones.
# Include paths are rooted at src/.
function(velm_module name)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x ${M_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT sources)
    # A module with no sources yet still links as an (empty) library.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# velm_test(NAME SOURCES src... LIBS lib... [LABELS label...]): one GoogleTest
# program, each TEST registered with CTest on its own.
function(velm_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VELM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS};${name}")
endfunction()

# velm_engine_part([EXCLUDE file...]): adds every .cpp of the calling folder
# (but the excluded ones) to the engine library. The engine's modules call
# each other, so they are one library above the format libraries.
function(velm_engine_part)
  cmake_parse_arguments(P "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x ${P_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  target_sources(velm_engine PRIVATE ${sources})
endfunction()
