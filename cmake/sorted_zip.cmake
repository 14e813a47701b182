# Run by cpack once the Windows zip is made: packs the same files again in name order, so that
# the zip does not depend on the order in which the file system lists a folder.
if(NOT CPACK_PACKAGE_FILES MATCHES "\\.zip$")
  return()
endif()
get_filename_component(staging ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${staging} ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT members)
list(JOIN members "\n" listed)
file(WRITE ${staging}/members.txt "${listed}\n")
file(REMOVE ${CPACK_PACKAGE_FILES})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${CPACK_PACKAGE_FILES} --format=zip --files-from=members.txt
  WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
