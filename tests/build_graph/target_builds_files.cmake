# Checks on the Ninja build graph that building TARGET builds each file of FILES
# ("|"-separated full paths): each is a direct input of the target's link step.
#   cmake -DNINJA=... -DBUILD_DIR=... -DTARGET=... -DFILES=... -P target_builds_files.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t query ${TARGET}
                OUTPUT_VARIABLE graph ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja -t query ${TARGET} failed: ${error}")
endif()
string(REPLACE "|" ";" files "${FILES}")
list(REMOVE_ITEM files "")
# An empty list would pass whatever the graph holds.
if(NOT files)
  message(FATAL_ERROR "no files given to look for in the build of ${TARGET}")
endif()
set(missing)
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative ${BUILD_DIR} ${file})
  string(REGEX REPLACE "([][+.*()^$?])" "\\\\\\1" pattern "${relative}")
  if(NOT graph MATCHES "\n[ |]*${pattern}\n")
    list(APPEND missing ${relative})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "building ${TARGET} does not build: ${missing}")
endif()
message(STATUS "building ${TARGET} builds every one of: ${files}")
