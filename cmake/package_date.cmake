# Read by cpack before it packs: the tools it runs (strip, the archivers) date what they write
# SOURCE_DATE_EPOCH instead of now.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PENNET_SOURCE_DATE_EPOCH})
