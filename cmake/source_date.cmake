# The one time every package is stamped with, so that one commit builds the same bytes wherever
# and whenever it is built (reproducible-builds.org's SOURCE_DATE_EPOCH): the variable itself
# when the builder sets it, else the time of the commit, else, in a tree without its history
# (a source archive), noon of the newest release's day in CHANGELOG.md. Configuring says which,
# on the error stream, where a script that hides CMake's chatter still shows it.
#
# Sets VEXTORIN_SOURCE_DATE_EPOCH and VEXTORIN_SOURCE_DATE_FILE, a file holding it that changes
# only when the time does: whatever is stamped depends on it and is made again then.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(_from "SOURCE_DATE_EPOCH, as the builder set it")
if(NOT _epoch)
  find_package(Git QUIET)
  set(_history "")
  if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    # Only this tree's own history: a source archive unpacked inside another checkout must not
    # take that checkout's commit. Nothing of the repository's configuration may run a program
    # here (a clone another user owns is read too, below): no signatures, no file monitor.
    set(_git ${GIT_EXECUTABLE} -c log.showSignature=false -c core.fsmonitor=false --no-pager)
    execute_process(COMMAND ${_git} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _epoch ERROR_VARIABLE _refused RESULT_VARIABLE _failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_failed AND _refused MATCHES "dubious ownership")
      # A clone that another user owns: git trusts none of it unless told to. Trusted for this
      # one read of the commit's time, and only this folder, not for the user's other commands.
      list(INSERT _git 1 -c "safe.directory=${PROJECT_SOURCE_DIR}")
      execute_process(COMMAND ${_git} log -1 --format=%ct
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE _epoch ERROR_VARIABLE _refused RESULT_VARIABLE _failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(_history " (the clone belongs to another user: read with git's safe.directory for this folder alone)")
    endif()
    if(_failed)
      string(STRIP "${_refused}" _refused)
      set(_history " (git could not read the history: ${_refused})")
      set(_epoch "")
    else()
      set(_from "the commit's time (git log)${_history}")
      # A new commit or checkout brings a new time: configure again when the history moves.
      execute_process(COMMAND ${_git} rev-parse --path-format=absolute --git-path logs/HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE _moves OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(_moves AND EXISTS "${_moves}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_moves}")
      endif()
    endif()
  elseif(NOT EXISTS "${PROJECT_SOURCE_DIR}/.git")
    set(_history " (no .git here: a source archive?)")
  else()
    set(_history " (git is not installed)")
  endif()
endif()
if(NOT _epoch)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/changelog.py
                          epoch ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                  OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(_from "noon of the newest release's day in CHANGELOG.md, for want of a commit${_history}; a release's packages need SOURCE_DATE_EPOCH set to its commit's time")
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: '${_epoch}'")
endif()
# string(TIMESTAMP) tells the time SOURCE_DATE_EPOCH holds.
set(_saved "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
string(TIMESTAMP _when "%Y-%m-%d %H:%M:%S UTC" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved}")
message(NOTICE "-- Packages stamped with ${_when} (${_epoch}): ${_from}")
set(VEXTORIN_SOURCE_DATE_EPOCH ${_epoch})
set(VEXTORIN_SOURCE_DATE_FILE ${PROJECT_BINARY_DIR}/source-date-epoch)
# Written only when the time differs, so an unchanged time remakes nothing.
file(CONFIGURE OUTPUT ${VEXTORIN_SOURCE_DATE_FILE} CONTENT "${VEXTORIN_SOURCE_DATE_EPOCH}\n")
