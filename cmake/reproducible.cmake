# Two builds of one commit give the same programs and the same packages, wherever they are built:
# no build folder in the programs, no link time in a Windows program, and every packaged file and
# archive entry dated SOURCE_DATE_EPOCH (taken from the last commit when it is not set).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PENNET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE PENNET_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(PENNET_SOURCE_DATE_EPOCH)
  set(CPACK_PENNET_SOURCE_DATE_EPOCH ${PENNET_SOURCE_DATE_EPOCH})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_date.cmake)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_file_times.cmake)
endif()
