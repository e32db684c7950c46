# SPDX-License-Identifier: GPL-3.0-or-later
# The packaging's own tests: its scripts on small made-up inputs at every test run, and, on
# demand, the .deb itself.
if(NOT BUILD_TESTING)
    return()
endif()

set(halvoro_packaging_tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
# Each exits non-zero on a failure.
foreach(script IN ITEMS test_spdx test_launcher)
    add_test(NAME packaging_${script} COMMAND ${halvoro_packaging_tests_dir}/${script}.sh)
endforeach()
add_test(NAME packaging_test_changelog
         COMMAND ${Python3_EXECUTABLE} ${halvoro_packaging_tests_dir}/test_changelog.py)
set_tests_properties(packaging_test_spdx packaging_test_launcher packaging_test_changelog
                     PROPERTIES LABELS packaging TIMEOUT 120)

option(HALVORO_PACKAGE_TEST "Test the .deb: build it with cpack, then check its contents and run it"
       OFF)
if(HALVORO_PACKAGE_TEST)
    set(halvoro_package_dir ${CMAKE_CURRENT_BINARY_DIR}/package_test)
    # A fresh directory, so that the check finds this version's package and no older one. DESTDIR
    # would move cpack's staging install.
    add_test(NAME package_build
             COMMAND sh -c [[rm -rf "$1" && unset DESTDIR && exec "$2" --config "$3" -G DEB -B "$1"]]
                     package_build ${halvoro_package_dir} ${CMAKE_CPACK_COMMAND}
                     ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
    # cpack first builds whatever is out of date, hence the long limit.
    set_tests_properties(package_build PROPERTIES FIXTURES_SETUP halvoro_package LABELS package
                                                  TIMEOUT 1200)
    add_test(NAME package_contents_and_start
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_package.sh ${halvoro_package_dir}
                     ${PROJECT_VERSION} $<TARGET_EXISTS:halvoro-progress>)
    set_tests_properties(package_contents_and_start PROPERTIES FIXTURES_REQUIRED halvoro_package
                                                               LABELS package TIMEOUT 120)
endif()
