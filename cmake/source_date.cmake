# The one time every package is stamped with, so that one commit builds the same bytes wherever
# and whenever it is built (reproducible-builds.org's SOURCE_DATE_EPOCH): the variable itself
# when the builder sets it, else the time of the commit, else, in a tree without its history,
# noon of the newest release's day in CHANGELOG.md.
#
# Sets VEXTORIN_SOURCE_DATE_EPOCH and VEXTORIN_SOURCE_DATE_FILE, a file holding it that changes
# only when the time does: whatever is stamped depends on it and is made again then.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _epoch)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _epoch RESULT_VARIABLE _failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_failed)
      set(_epoch "")
    else()
      # A new commit or checkout brings a new time: configure again when the history moves.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute
                              --git-path logs/HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE _moves OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(_moves AND EXISTS "${_moves}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_moves}")
      endif()
    endif()
  endif()
endif()
if(NOT _epoch)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/changelog.py
                          epoch ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                  OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: '${_epoch}'")
endif()
set(VEXTORIN_SOURCE_DATE_EPOCH ${_epoch})
set(VEXTORIN_SOURCE_DATE_FILE ${PROJECT_BINARY_DIR}/source-date-epoch)
# Written only when the time differs, so an unchanged time remakes nothing.
file(CONFIGURE OUTPUT ${VEXTORIN_SOURCE_DATE_FILE} CONTENT "${VEXTORIN_SOURCE_DATE_EPOCH}\n")
