# Settings of the build that the program reads as constants.
set(TERVALIS_SUPPORT_GROUPS "QQ群1:未设置;QQ群2:未设置;QQ群3:未设置" CACHE STRING
    "Support chat groups shown after an install: three 'label:number' entries separated by ';'")

# Where the package repository lives. The access token has no value in the
# repository: release builds pass it at configure time.
set(TERVALIS_SERVICE_URL "https://gitee.com" CACHE STRING "Code-hosting service, no trailing slash")
set(TERVALIS_OWNER "tervalis" CACHE STRING "Owner of the package repository")
set(TERVALIS_REPO "gw2-addons" CACHE STRING "Package repository")
set(TERVALIS_ACCESS_TOKEN "" CACHE STRING "API access token of the code-hosting service")
set(TERVALIS_ARCHIVE_URL "${TERVALIS_SERVICE_URL}/${TERVALIS_OWNER}/${TERVALIS_REPO}/repository/archive/v1"
    CACHE STRING "Source-archive address that the release lists among its assets")

string(REPLACE ";" "\\r\\n" TERVALIS_SUPPORT_GROUPS_C "${TERVALIS_SUPPORT_GROUPS}")

set(TERVALIS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/state/build_settings.h.in
               ${TERVALIS_GENERATED_DIR}/state/build_settings.h @ONLY)
