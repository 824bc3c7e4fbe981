# One static library per source folder: every .cpp in the folder except the ones listed
# in EXCLUIR. Folders fill up over time, so an empty one yields an interface target.
function(rk_modulo nombre)
  cmake_parse_arguments(RK "" "" "DEPENDE;EXCLUIR" ${ARGN})
  file(GLOB fuentes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS RK_EXCLUIR)
    list(REMOVE_ITEM fuentes ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(fuentes)
    add_library(${nombre} STATIC ${fuentes})
    target_include_directories(${nombre} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${nombre} PUBLIC ${RK_DEPENDE})
  else()
    add_library(${nombre} INTERFACE)
    target_include_directories(${nombre} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${nombre} INTERFACE ${RK_DEPENDE})
  endif()
endfunction()

# One GoogleTest executable per tests/<folder>: every .cpp in it.
function(rk_pruebas nombre)
  cmake_parse_arguments(RK "" "" "DEPENDE" ${ARGN})
  file(GLOB fuentes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT fuentes)
    return()
  endif()
  add_executable(${nombre} ${fuentes} ${PROJECT_SOURCE_DIR}/tests/support/principal.cpp)
  target_include_directories(${nombre} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${nombre} PRIVATE ${RK_DEPENDE} rk_soporte_pruebas GTest::gtest GTest::gmock)
  # Listed when the tests run, not right after linking: a parallel build may still hold the
  # new executable open for writing in a forked child ("Text file busy").
  gtest_discover_tests(${nombre} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
