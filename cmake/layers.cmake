# Each folder of src/ is one layer and one library. Includes name the folder
# ("state/app_state.h"), so a layer's include directory holds a single link,
# named like the folder, to it: a target sees the headers of its own layer and
# of the layers it links, and an include that points up does not compile.
function(tervalis_layer target folder)
  set(root "${PROJECT_BINARY_DIR}/layers/${folder}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
  tervalis_warnings(${target})
endfunction()
