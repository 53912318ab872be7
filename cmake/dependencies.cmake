# Third-party libraries, as imported targets the project links against. Linux
# takes Debian's packages; the Windows build takes the static libraries that
# scripts/windows-deps builds from Debian's sources.
find_package(Threads REQUIRED)

if(WIN32)
  set(TERVALIS_WINDOWS_DEPS "$ENV{TERVALIS_WINDOWS_DEPS}" CACHE PATH
      "Prefix of the Windows dependencies built by scripts/windows-deps")
  if(NOT EXISTS "${TERVALIS_WINDOWS_DEPS}/include/minizip/unzip.h")
    message(FATAL_ERROR "Run scripts/windows-deps and set TERVALIS_WINDOWS_DEPS to its prefix")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${TERVALIS_WINDOWS_DEPS}")
  list(APPEND CMAKE_PREFIX_PATH "${TERVALIS_WINDOWS_DEPS}")
  set(mingw_zlib /usr/x86_64-w64-mingw32/lib/libz.a)

  add_library(tervalis_headers INTERFACE)
  target_include_directories(tervalis_headers SYSTEM INTERFACE "${TERVALIS_WINDOWS_DEPS}/include")

  add_library(tervalis_minizip INTERFACE)
  target_link_libraries(tervalis_minizip INTERFACE tervalis_headers
    "${TERVALIS_WINDOWS_DEPS}/lib/libminizip.a" ${mingw_zlib})
  add_library(tervalis::minizip ALIAS tervalis_minizip)
  add_library(tervalis_libdeflate INTERFACE)
  target_link_libraries(tervalis_libdeflate INTERFACE tervalis_headers
    "${TERVALIS_WINDOWS_DEPS}/lib/libdeflate.a")
  add_library(tervalis::libdeflate ALIAS tervalis_libdeflate)
  # Without SODIUM_STATIC its header declares every function a DLL import;
  # randombytes takes RtlGenRandom from advapi32.
  add_library(tervalis_sodium INTERFACE)
  target_compile_definitions(tervalis_sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(tervalis_sodium INTERFACE tervalis_headers
    "${TERVALIS_WINDOWS_DEPS}/lib/libsodium.a" advapi32)
  add_library(tervalis::sodium ALIAS tervalis_sodium)
  add_library(tervalis::simpleini ALIAS tervalis_headers)
  add_library(tervalis::json ALIAS tervalis_headers)

  add_library(tervalis_curl INTERFACE)
  target_compile_definitions(tervalis_curl INTERFACE CURL_STATICLIB)
  target_link_libraries(tervalis_curl INTERFACE tervalis_headers
    "${TERVALIS_WINDOWS_DEPS}/lib/libcurl.a" ${mingw_zlib}
    ws2_32 crypt32 bcrypt advapi32 secur32 winmm)
  add_library(tervalis::curl ALIAS tervalis_curl)

  add_library(tervalis_httplib INTERFACE)
  target_link_libraries(tervalis_httplib INTERFACE tervalis_headers ws2_32)
  add_library(tervalis::httplib ALIAS tervalis_httplib)

  add_library(tervalis_system INTERFACE)
  target_link_libraries(tervalis_system INTERFACE version)
  add_library(tervalis::system ALIAS tervalis_system)

  # The window program: GLFW and Dear ImGui (with its GLFW and OpenGL 3 backends).
  add_library(tervalis_imgui_headers INTERFACE)
  target_include_directories(tervalis_imgui_headers SYSTEM INTERFACE
    "${TERVALIS_WINDOWS_DEPS}/include/imgui" "${TERVALIS_WINDOWS_DEPS}/include/imgui/backends")
  add_library(tervalis::imgui_headers ALIAS tervalis_imgui_headers)
  add_library(tervalis_gui INTERFACE)
  target_link_libraries(tervalis_gui INTERFACE tervalis_imgui_headers tervalis_headers
    "${TERVALIS_WINDOWS_DEPS}/lib/libimgui.a" "${TERVALIS_WINDOWS_DEPS}/lib/libglfw3.a"
    opengl32 gdi32 user32 imm32 shell32)
  add_library(tervalis::gui ALIAS tervalis_gui)

  # One executable, no MinGW DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)

  if(TERVALIS_BUILD_TESTS)
    find_package(GTest CONFIG REQUIRED)
  endif()
  return()
endif()

find_package(PkgConfig REQUIRED)

find_package(ZLIB REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
add_library(tervalis_minizip INTERFACE)
target_link_libraries(tervalis_minizip INTERFACE PkgConfig::MINIZIP ZLIB::ZLIB)
add_library(tervalis::minizip ALIAS tervalis_minizip)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
add_library(tervalis::libdeflate ALIAS PkgConfig::LIBDEFLATE)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
add_library(tervalis::sodium ALIAS PkgConfig::SODIUM)
# libcrypto, for the platform layer's SHA-256.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(tervalis_simpleini INTERFACE)
target_include_directories(tervalis_simpleini SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
add_library(tervalis::simpleini ALIAS tervalis_simpleini)

find_package(nlohmann_json 3 REQUIRED)
add_library(tervalis::json ALIAS nlohmann_json::nlohmann_json)

find_package(CURL REQUIRED)
add_library(tervalis::curl ALIAS CURL::libcurl)

pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(tervalis::httplib ALIAS PkgConfig::HTTPLIB)

add_library(tervalis_system INTERFACE)
add_library(tervalis::system ALIAS tervalis_system)

# The window program: Debian's Dear ImGui holds the GLFW and OpenGL 3 backends.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
find_package(OpenGL REQUIRED)
add_library(tervalis_imgui_headers INTERFACE)
target_include_directories(tervalis_imgui_headers SYSTEM INTERFACE
  ${IMGUI_INCLUDE_DIRS} /usr/include/imgui/backends)
add_library(tervalis::imgui_headers ALIAS tervalis_imgui_headers)
add_library(tervalis_gui INTERFACE)
target_link_libraries(tervalis_gui INTERFACE tervalis_imgui_headers PkgConfig::IMGUI
  PkgConfig::GLFW OpenGL::GL)
add_library(tervalis::gui ALIAS tervalis_gui)

if(TERVALIS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
