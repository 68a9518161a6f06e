# The test switch on machines that hold only part of the test libraries: the
# automatic switch stays off and names what is missing; an explicit
# -DBUILD_TESTING=ON stops, naming the package to install. A library is hidden
# from the configure by emptying its cache entry (GoogleTest through CMake's
# own switch for find_package).
# Run as: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DCC=... -P configure_switches.cmake
set(failures 0)
function(check_configure name expect_result expect_text expect_testing)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                          -DCMAKE_C_COMPILER=${CC} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  set(problem "")
  if(expect_result STREQUAL "ok" AND NOT result EQUAL 0)
    set(problem "the configure failed")
  elseif(expect_result STREQUAL "fails" AND result EQUAL 0)
    set(problem "the configure succeeded")
  endif()
  string(FIND "${text}" "${expect_text}" at)
  if(at EQUAL -1)
    string(APPEND problem " no line with \"${expect_text}\"")
  endif()
  if(expect_testing)
    file(STRINGS ${dir}/CMakeCache.txt testing REGEX "^BUILD_TESTING:BOOL=")
    if(NOT testing STREQUAL "BUILD_TESTING:BOOL=${expect_testing}")
      string(APPEND problem " ${testing} instead of ${expect_testing}")
    endif()
  endif()
  if(problem)
    message("FAIL ${name}: ${problem}\n  arguments: ${ARGN}\n--- output:\n${text}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message("ok   ${name}")
    file(REMOVE_RECURSE ${dir})
  endif()
endfunction()

set(no_xdamage -DX11_Xdamage_LIB=)
set(no_xtest -DX11_Xtst_LIB=)
set(no_gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
# name, outcome, a line it must print, BUILD_TESTING afterwards, what is hidden.
check_configure(auto_without_xdamage ok "missing packages: libxdamage-dev;" OFF ${no_xdamage})
check_configure(auto_without_xtest ok "missing packages: libxtst-dev;" OFF ${no_xtest})
check_configure(auto_without_gtest ok "missing packages: libgtest-dev;" OFF ${no_gtest})
check_configure(auto_without_any ok "missing packages: libgtest-dev, libxtst-dev, libxdamage-dev;" OFF ${no_gtest}
                ${no_xtest} ${no_xdamage})
check_configure(on_without_xdamage fails "(package libxdamage-dev)" "" -DBUILD_TESTING=ON ${no_xdamage})
check_configure(on_without_gtest fails "(package libgtest-dev)" "" -DBUILD_TESTING=ON ${no_gtest})
check_configure(off_without_any ok "-- Generating done" OFF -DBUILD_TESTING=OFF ${no_gtest} ${no_xtest} ${no_xdamage})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} configure case(s) failed")
endif()
