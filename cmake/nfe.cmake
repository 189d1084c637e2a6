# One library per folder: every .cpp of the folder except *_test.cpp goes into
# the library, every *_test.cpp into one test program whose cases ctest runs.
# A folder's main/ subfolder holds its program's entry and stays out of both.
#   nfe_folder_library(NAME <lib> [DEPS <libs...>] [TEST_DEPS <libs...>]
#                      [TESTING_LIB <name>])
# The helpers under testing/ are compiled into the test program, or, with
# TESTING_LIB, into a library of that name that test programs of other
# folders can link as well.
function(nfe_folder_library)
  cmake_parse_arguments(ARG "" "NAME;TESTING_LIB" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/main/")
      # A folder's main/ holds its program's entry, outside library and tests.
      continue()
    elseif(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${src}")
    elseif(NOT src MATCHES "/testing/")
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()
  file(GLOB_RECURSE testing_sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp")
  list(FILTER testing_sources EXCLUDE REGEX "_test\\.cpp$")

  if(lib_sources)
    add_library(${ARG_NAME} STATIC ${lib_sources})
    set(scope PUBLIC)
  else()
    add_library(${ARG_NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${ARG_NAME} ${scope} "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${ARG_NAME} ${scope}
      NFE_VERSION="${PROJECT_VERSION}")
  if(ARG_DEPS)
    target_link_libraries(${ARG_NAME} ${scope} ${ARG_DEPS})
  endif()

  if(ARG_TESTING_LIB AND testing_sources)
    add_library(${ARG_TESTING_LIB} STATIC ${testing_sources})
    target_link_libraries(${ARG_TESTING_LIB} PUBLIC ${ARG_NAME} ${ARG_TEST_DEPS})
    target_compile_definitions(${ARG_TESTING_LIB} PRIVATE
        NFE_SCHEMAS_DIR="${NFE_SCHEMAS_DIR}"
        NFE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set(testing_sources "")
    list(APPEND ARG_TEST_DEPS ${ARG_TESTING_LIB})
  endif()

  if(test_sources)
    set(test_name ${ARG_NAME}_tests)
    add_executable(${test_name} ${test_sources} ${testing_sources})
    target_link_libraries(${test_name} PRIVATE ${ARG_NAME} ${ARG_TEST_DEPS}
                          GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${test_name} PRIVATE
        NFE_SCHEMAS_DIR="${NFE_SCHEMAS_DIR}"
        NFE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        NFE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    if(NFE_SANITIZE)
      # Under the sanitizers a process start is costly: one run per program.
      add_test(NAME ${test_name} COMMAND ${test_name}
               WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
      set_tests_properties(${test_name} PROPERTIES LABELS ${ARG_NAME})
    else()
      gtest_discover_tests(${test_name} DISCOVERY_MODE PRE_TEST
                           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                           PROPERTIES LABELS ${ARG_NAME})
    endif()
  endif()
endfunction()
