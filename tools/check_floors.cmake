# The engine and the windows are built in floors: a file may include headers of its own folder and
# of the floors below it, never of a higher floor nor of another folder on its own floor. A folder
# of src/ that no floor names fails the check too, so every new folder is given its place.
#
#   cmake -DSOURCE_DIR=<folder holding the source folders> -P tools/check_floors.cmake
#
# Lowest floor first; folders that share a floor are separated by blanks.
set(floors
  "core"
  "input"
  "forecast"
  "output results"
  "backtest history"
  "raceday"
  "model download"
  "odds"
  "ui"
  "batch")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(level 0)
foreach(floor IN LISTS floors)
  string(REPLACE " " ";" folders "${floor}")
  foreach(folder IN LISTS folders)
    set(floor_of_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/*.h" "${SOURCE_DIR}/*/*.cpp")
list(SORT sources)
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX REPLACE "/.*" "" folder "${source}")
  if(NOT DEFINED floor_of_${folder})
    list(APPEND faults "${source}: the folder ${folder} has no floor in tools/check_floors.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
    string(REGEX REPLACE "/.*" "" target "${header}")
    if(target STREQUAL folder OR NOT DEFINED floor_of_${target})
      continue()
    endif()
    if(NOT floor_of_${target} LESS floor_of_${folder})
      list(APPEND faults "${source} includes ${header}: ${target} is not below ${folder}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  string(REPLACE " " ", " order "${floors}")
  list(JOIN order " < " order)
  message(FATAL_ERROR "Includes against the floors (${order}):\n${text}")
endif()
