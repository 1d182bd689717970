# The direction of dependency, checked by the build: the stages and the
# viewer compute and return, and only the converter's driver prints.

# No source outside src/driver includes a driver header.
file(GLOB_RECURSE _tilecast_layered_sources
  ${PROJECT_SOURCE_DIR}/src/reduce/* ${PROJECT_SOURCE_DIR}/src/encode/*
  ${PROJECT_SOURCE_DIR}/src/output/* ${PROJECT_SOURCE_DIR}/src/view/*
  ${PROJECT_SOURCE_DIR}/src/platform/* ${PROJECT_SOURCE_DIR}/src/disk/*
  ${PROJECT_SOURCE_DIR}/src/types.h)
foreach(_source IN LISTS _tilecast_layered_sources)
  file(STRINGS ${_source} _driver_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"driver/")
  if(_driver_includes)
    file(RELATIVE_PATH _name ${PROJECT_SOURCE_DIR} ${_source})
    message(FATAL_ERROR "${_name} includes the driver (${_driver_includes}); "
                        "a stage returns what it found and the driver prints it")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tilecast_layered_sources})

# The disk writer stands apart from the converter: it includes only its own headers.
file(GLOB _tilecast_disk_sources ${PROJECT_SOURCE_DIR}/src/disk/*)
foreach(_source IN LISTS _tilecast_disk_sources)
  file(STRINGS ${_source} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_include IN LISTS _includes)
    if(NOT _include MATCHES "\"disk/")
      file(RELATIVE_PATH _name ${PROJECT_SOURCE_DIR} ${_source})
      message(FATAL_ERROR "${_name} includes ${_include}; the disk writer uses nothing of the converter's")
    endif()
  endforeach()
endforeach()

# Each library must link on its own, against nothing of the driver's: a
# shared copy of it refuses undefined symbols, so a stage that calls a report
# function fails here, not silently inside the executable. (Static libraries
# alone would not show it: the executable links the driver anyway.)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TILECAST_SANITIZE)
  function(tilecast_link_check library)
    set_target_properties(${library} ${ARGN} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set(_objects $<TARGET_OBJECTS:${library}>)
    foreach(_dependency IN LISTS ARGN)
      list(APPEND _objects $<TARGET_OBJECTS:${_dependency}>)
    endforeach()
    add_library(${library}_link_check SHARED ${_objects})
    target_link_options(${library}_link_check PRIVATE -Wl,--no-undefined)
    set(_libraries ${library} ${ARGN})
    foreach(_target IN LISTS _libraries)
      get_target_property(_link ${_target} LINK_LIBRARIES)
      if(NOT _link)
        continue()
      endif()
      foreach(_item IN LISTS _link)
        if(NOT _item MATCHES "^tilecast_")
          target_link_libraries(${library}_link_check PRIVATE ${_item})
        endif()
      endforeach()
    endforeach()
  endfunction()
  tilecast_link_check(tilecast_stages tilecast_platform)
  tilecast_link_check(tilecast_viewer tilecast_screen tilecast_stages tilecast_platform)
  tilecast_link_check(tilecast_disk)
  add_dependencies(tilecast tilecast_stages_link_check)
  add_dependencies(tilecast-view tilecast_viewer_link_check)
endif()
