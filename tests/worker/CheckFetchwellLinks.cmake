# Installs fetchwell into a fresh folder and fails when the installed program loads a GUI library:
# the worker has no window, so it must run where no display libraries are wanted.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component fetchwell
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0 OR NOT EXISTS ${PREFIX}/fetchwell)
    message(FATAL_ERROR "fetchwell could not be installed into ${PREFIX}")
endif()
execute_process(COMMAND ldd ${PREFIX}/fetchwell OUTPUT_VARIABLE libraries RESULT_VARIABLE listed)
if(NOT listed EQUAL 0 OR NOT libraries MATCHES "libQt6Core")
    message(FATAL_ERROR "ldd could not list the libraries of fetchwell:\n${libraries}")
endif()
if(libraries MATCHES "libQt6(Gui|Widgets)")
    message(FATAL_ERROR "fetchwell loads a GUI library:\n${libraries}")
endif()
message(STATUS "fetchwell loads no GUI library")
