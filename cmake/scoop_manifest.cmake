# Run by cpack once the Windows zip is made: writes pennet.json beside it, the manifest with which
# the Scoop package manager installs the zip (its version, where to download it, its SHA-256, and
# the programs it puts on PATH).
if(NOT CPACK_PACKAGE_FILES MATCHES "\\.zip$")
  return()
endif()
get_filename_component(top ${CPACK_PACKAGE_FILES} NAME_WLE)
file(SHA256 ${CPACK_PACKAGE_FILES} hash)
string(REPLACE "$version" "${CPACK_PACKAGE_VERSION}" url "${CPACK_PENNET_RELEASE_URL}")
set(bin "")
foreach(program IN LISTS CPACK_PENNET_PROGRAMS)
  list(APPEND bin "\"${program}.exe\"")
endforeach()
list(JOIN bin ", " bin)
string(REPLACE "${CPACK_PACKAGE_VERSION}" "$version" top_template "${top}")
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/pennet.json "{
    \"version\": \"${CPACK_PACKAGE_VERSION}\",
    \"description\": \"${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\",
    \"homepage\": \"${CPACK_PACKAGE_HOMEPAGE_URL}\",
    \"license\": \"MIT\",
    \"architecture\": {
        \"64bit\": {
            \"url\": \"${url}\",
            \"hash\": \"${hash}\",
            \"extract_dir\": \"${top}\"
        }
    },
    \"bin\": [${bin}],
    \"autoupdate\": {
        \"architecture\": {
            \"64bit\": {
                \"url\": \"${CPACK_PENNET_RELEASE_URL}\",
                \"extract_dir\": \"${top_template}\"
            }
        }
    }
}
")
