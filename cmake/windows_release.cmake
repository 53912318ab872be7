# What the Windows programs carry besides their code, and what makes two builds
# of one commit the same bytes on any machine.

set(TERVALIS_FILE_VERSION "${PROJECT_VERSION}.0")

# No folder of the building machine in the programs: assertion texts and
# inline functions of the dependencies' headers carry __FILE__. The link time
# stays out of the PE header.
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/"
  "-ffile-prefix-map=${TERVALIS_WINDOWS_DEPS}=/deps")
add_link_options(-Wl,--no-insert-timestamp)

# The icon is drawn as an SVG and converted here, at every size Explorer asks
# for; the largest stays PNG inside the .ico, as Windows expects.
find_program(TERVALIS_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TERVALIS_ICOTOOL icotool REQUIRED)
set(icon_source "${PROJECT_SOURCE_DIR}/src/resources/icon.svg")
set(icon_dir "${TERVALIS_GENERATED_DIR}/icon")
set(icon_commands "")
set(icon_images "")
foreach(size 16 24 32 48 64 256)
  list(APPEND icon_commands COMMAND "${TERVALIS_RSVG_CONVERT}" -w ${size} -h ${size}
    -o "${icon_dir}/icon-${size}.png" "${icon_source}")
  if(NOT size EQUAL 256)
    list(APPEND icon_images "${icon_dir}/icon-${size}.png")
  endif()
endforeach()
set(TERVALIS_ICON_FILE "${icon_dir}/tervalis.ico")
add_custom_command(OUTPUT "${TERVALIS_ICON_FILE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${icon_dir}"
  ${icon_commands}
  COMMAND "${TERVALIS_ICOTOOL}" -c -o "${TERVALIS_ICON_FILE}" ${icon_images}
    "--raw=${icon_dir}/icon-256.png"
  DEPENDS "${icon_source}"
  COMMENT "Converting the icon")
add_custom_target(tervalis_icon DEPENDS "${TERVALIS_ICON_FILE}")

set(TERVALIS_MANIFEST_FILE "${TERVALIS_GENERATED_DIR}/tervalis.manifest")
configure_file(src/resources/tervalis.manifest.in "${TERVALIS_MANIFEST_FILE}" @ONLY)

# Gives a program its icon, manifest and version resource, and a link map
# beside it that names every library inside it.
function(tervalis_windows_program target file_name description)
  set(TERVALIS_RC_FILE_NAME "${file_name}")
  set(TERVALIS_RC_DESCRIPTION "${description}")
  get_filename_component(TERVALIS_RC_INTERNAL_NAME "${file_name}" NAME_WE)
  set(rc_file "${TERVALIS_GENERATED_DIR}/${TERVALIS_RC_INTERNAL_NAME}_program.rc")
  configure_file("${PROJECT_SOURCE_DIR}/src/resources/program.rc.in" "${rc_file}" @ONLY)
  target_sources(${target} PRIVATE "${rc_file}")
  set_source_files_properties("${rc_file}" PROPERTIES
    OBJECT_DEPENDS "${TERVALIS_ICON_FILE};${TERVALIS_MANIFEST_FILE}")
  add_dependencies(${target} tervalis_icon)
  target_link_options(${target} PRIVATE
    "-Wl,-Map=$<TARGET_FILE_DIR:${target}>/${TERVALIS_RC_INTERNAL_NAME}.map")
endfunction()

# scripts/package names the release after it.
file(WRITE "${PROJECT_BINARY_DIR}/product_version.txt" "${TERVALIS_PRODUCT_VERSION}\n")
