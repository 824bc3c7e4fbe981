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
  add_executable(${nombre} ${fuentes})
  target_include_directories(${nombre} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${nombre} PRIVATE ${RK_DEPENDE} rk_soporte_pruebas GTest::gtest GTest::gmock GTest::gtest_main)
  # A wait on the window's thread (comun/hilo_ventana.h) stops the test program.
  gtest_discover_tests(${nombre} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT RUKCANTAREL_HILO_VENTANA_ESTRICTO=1)
endfunction()
