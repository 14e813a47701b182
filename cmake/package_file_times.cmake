# Run by cpack on the files it is about to pack: each is dated SOURCE_DATE_EPOCH, whenever it was
# built or checked out.
execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @${CPACK_PENNET_SOURCE_DATE_EPOCH} {} +
  COMMAND_ERROR_IS_FATAL ANY)
