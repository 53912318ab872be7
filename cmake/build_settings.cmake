# Settings of the build that the program reads as constants.
# A group without a number ("QQ群2:", or "QQ群2:未设置" as older builds wrote it) is not shown.
set(TERVALIS_SUPPORT_GROUPS "" CACHE STRING
    "Support chat groups of the help tab and the closing box: 'label:number' entries separated by ';', e.g. 'QQ群1:123456;QQ群2:654321'")

# Where the package repository lives. The access token has no value in the
# repository: release builds pass it at configure time.
set(TERVALIS_SERVICE_URL "https://gitee.com" CACHE STRING "Code-hosting service, no trailing slash")
set(TERVALIS_OWNER "tervalis" CACHE STRING "Owner of the package repository")
set(TERVALIS_REPO "gw2-addons" CACHE STRING "Package repository")
set(TERVALIS_ACCESS_TOKEN "" CACHE STRING "API access token of the code-hosting service")
set(TERVALIS_ARCHIVE_URL "${TERVALIS_SERVICE_URL}/${TERVALIS_OWNER}/${TERVALIS_REPO}/repository/archive/v1"
    CACHE STRING "Source-archive address that the release lists among its assets")
# The publisher's minisign public keys (the key line of each key file, up to two
# apart by ';', so that a publisher can rotate): with one, nothing is installed
# that a manifest signed by it does not name. Empty: releases are not checked.
set(TERVALIS_PUBLISHER_KEY "" CACHE STRING "Publisher's minisign public keys, ';' between two")
# Only a build that carries the tests takes further keys from the environment;
# a shipped program's keys cannot be changed at run time.
if(TERVALIS_BUILD_TESTS)
  set(TERVALIS_KEYS_FROM_ENVIRONMENT true)
else()
  set(TERVALIS_KEYS_FROM_ENVIRONMENT false)
endif()

# The help tab's link buttons: each add-on's public home or release page.
set(TERVALIS_URL_ARCDPS "https://www.deltaconnected.com/arcdps/" CACHE STRING "arcdps author's website")
set(TERVALIS_URL_BUILDPAD "https://buildpad.gw2archive.eu/" CACHE STRING "Build-pad add-on's website")
set(TERVALIS_URL_HEALING_STATS "https://github.com/Krappa322/arcdps_healing_stats/releases"
    CACHE STRING "Healing-stats add-on's release page")
set(TERVALIS_URL_MECHANICS "https://github.com/knoxfighter/GW2-ArcDPS-Mechanics-Log/releases"
    CACHE STRING "Mechanics-log add-on's release page")
set(TERVALIS_URL_BOON_TABLE "https://github.com/knoxfighter/GW2-ArcDPS-Boon-Table/releases"
    CACHE STRING "Boon-table add-on's release page")
set(TERVALIS_URL_SCT "https://github.com/Artenuvielle/GW2-SCT/releases"
    CACHE STRING "SCT add-on's release page")
set(TERVALIS_URL_D912PXY "https://github.com/megai2/d912pxy/releases" CACHE STRING "d912pxy release page")
set(TERVALIS_URL_RESHADE "https://reshade.me/" CACHE STRING "ReShade's official website")

# The window program's fonts, embedded as resources 2001 and 2002: Droid Sans
# Fallback for Chinese, DejaVu Sans for the Latin letters and digits it lacks.
set(TERVALIS_CJK_FONT_FILE "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
    CACHE FILEPATH "Chinese font of the window program")
set(TERVALIS_LATIN_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    CACHE FILEPATH "Latin font merged into the Chinese one")

set(TERVALIS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# The state layer's generated header, in a folder of its own that the layer
# exposes beside its sources.
set(TERVALIS_STATE_GENERATED_DIR ${TERVALIS_GENERATED_DIR}/state_include)
configure_file(${CMAKE_SOURCE_DIR}/src/state/build_settings.h.in
               ${TERVALIS_STATE_GENERATED_DIR}/state/build_settings.h @ONLY)
