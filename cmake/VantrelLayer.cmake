# vantrel_layer(<target> [DEPS <targets...>] [PKG <pkg-config modules...>]
#               [HEADERS <pkg-config modules...>] [LIBS <libs...>])
#
# Declares the static library of one layer: every .cpp/.c file below the
# calling directory (found again whenever files are added), the project root
# as include root (headers are included as "share/str/CStr.h"), and the layers
# it stands on. Adding a source file to a layer needs no CMake edit.
function(vantrel_layer target)
  cmake_parse_arguments(L "" "" "DEPS;PKG;HEADERS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(NOT srcs)
    # An empty layer still has to be a library so that others can link it.
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "namespace { [[maybe_unused]] int emptyLayer = 0; }\n")
    endif()
    set(srcs "${stub}")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_compile_definitions(${target} PUBLIC
      VANTREL_RESOURCE_DIR="${VANTREL_RESOURCE_DIR}"
      VANTREL_VERSION="${PROJECT_VERSION}")
  if(L_DEPS)
    target_link_libraries(${target} PUBLIC ${L_DEPS})
  endif()
  foreach(pkg IN LISTS L_PKG)
    string(MAKE_C_IDENTIFIER "${pkg}" pkgid)
    string(TOUPPER "${pkgid}" pkgid)
    pkg_check_modules(${pkgid} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${target} PUBLIC PkgConfig::${pkgid})
  endforeach()
  # Packages of which only the headers are used: the layer loads their
  # libraries at run time, so nothing links them.
  foreach(pkg IN LISTS L_HEADERS)
    string(MAKE_C_IDENTIFIER "${pkg}" pkgid)
    string(TOUPPER "${pkgid}" pkgid)
    pkg_check_modules(${pkgid} REQUIRED ${pkg})
    target_include_directories(${target} SYSTEM PUBLIC ${${pkgid}_INCLUDE_DIRS})
    target_compile_options(${target} PUBLIC ${${pkgid}_CFLAGS_OTHER})
  endforeach()
  if(L_LIBS)
    target_link_libraries(${target} PUBLIC ${L_LIBS})
  endif()
endfunction()

# vantrel_test(<name> [DEPS <targets...>])
#
# One GoogleTest executable per test folder: every .cpp below the calling
# directory, each test case registered with CTest. Tests run with the test
# folder's fixtures and the samples reachable through VANTREL_FIXTURES and
# VANTREL_SAMPLES, each (and its discovery) through tests/support/isolated-home,
# so that no test reads or writes the user's home.
function(vantrel_test name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
      VANTREL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      VANTREL_TOOLS="${PROJECT_SOURCE_DIR}/tests/tools"
      VANTREL_SAMPLES="${PROJECT_SOURCE_DIR}/../shared/samples"
      VANTREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/isolated-home")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
