# Third-party libraries, as imported targets the project links against.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(ZLIB REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
add_library(tervalis_minizip INTERFACE)
target_link_libraries(tervalis_minizip INTERFACE PkgConfig::MINIZIP ZLIB::ZLIB)
add_library(tervalis::minizip ALIAS tervalis_minizip)

find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(tervalis_simpleini INTERFACE)
target_include_directories(tervalis_simpleini SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
add_library(tervalis::simpleini ALIAS tervalis_simpleini)

find_package(nlohmann_json 3 REQUIRED)
add_library(tervalis::json ALIAS nlohmann_json::nlohmann_json)

find_package(CURL REQUIRED)
add_library(tervalis::curl ALIAS CURL::libcurl)

if(NOT WIN32)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(tervalis::httplib ALIAS PkgConfig::HTTPLIB)
endif()

if(TERVALIS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
