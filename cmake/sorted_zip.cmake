# Run by cpack once the Windows zip is made: packs the same files again in name order, so that
# the zip does not depend on the order in which the file system lists a folder.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  get_filename_component(staging ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
  get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${staging} ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(SORT members)
  list(JOIN members "\n" listed)
  file(WRITE ${staging}/members.txt "${listed}\n")
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${package} --format=zip --files-from=members.txt
    WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
