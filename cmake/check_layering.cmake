# The direction of the dependencies, checked on the includes of every source
# file: a folder may include only the folders listed for it.
# Run as: cmake -DQD_ROOT=<source root> -P check_layering.cmake
set(rules
  "platform/android|platform/android"
  "platform/gl|platform/android platform/gl"
  "platform/engine|platform/android platform/gl platform/engine"
  # facekit's renderer draws through the one GL checking wrapper of platform/gl.
  "facekit|facekit platform/android platform/gl"
  "game/state|game/state platform"
  "game/host|game/host game/state platform"
  "game/ui|game/ui game/host game/state platform"
  "game/scenes|game/scenes game/ui game/host game/state platform"
  # game/face also takes the character sheet's face placements, a table
  # generated with the sheet art (assets/character_sheet_placements.inc).
  "game/face|game/face game/scenes game/ui game/host game/state facekit platform assets")
set(violations "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE sources ${QD_ROOT}/${folder}/*.h ${QD_ROOT}/${folder}/*.cpp ${QD_ROOT}/${folder}/*.c)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      set(ok FALSE)
      foreach(prefix ${allowed})
        string(FIND "${header}" "${prefix}/" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH where ${QD_ROOT} ${source})
        list(APPEND violations "${where} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "includes against the direction of the dependencies:\n  ${text}")
endif()
