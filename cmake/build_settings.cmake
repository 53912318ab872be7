# Settings of the build that the program reads as constants.
set(TERVALIS_SUPPORT_GROUPS "QQ群1:未设置;QQ群2:未设置;QQ群3:未设置" CACHE STRING
    "Support chat groups shown after an install: three 'label:number' entries separated by ';'")

string(REPLACE ";" "\\r\\n" TERVALIS_SUPPORT_GROUPS_C "${TERVALIS_SUPPORT_GROUPS}")

set(TERVALIS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/state/build_settings.h.in
               ${TERVALIS_GENERATED_DIR}/state/build_settings.h @ONLY)
