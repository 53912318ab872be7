# Gathers every character beyond ASCII that the program's sources hold into one
# C++ string, so the window's first font atlas holds the glyphs of its own
# texts. Runs at build time whenever a source changes:
#   cmake -DLIST=<file naming one source a line> -DOUTPUT=<used_text.cpp> -P used_text.cmake
# The sources are UTF-8, so a run of bytes beyond ASCII is always whole
# characters; dropping repeated runs keeps the string short.
file(STRINGS "${LIST}" sources)
set(runs "")
foreach(source IN LISTS sources)
  file(READ "${source}" content)
  string(REGEX MATCHALL "[^\t\n\r -~]+" found "${content}")
  list(APPEND runs ${found})
endforeach()
list(REMOVE_DUPLICATES runs)
list(SORT runs)
string(JOIN "" text ${runs})

set(code "// Generated from the program's sources at build time: do not edit.\n")
string(APPEND code "#include \"app/used_text.h\"\n\n")
string(APPEND code "namespace tervalis::app {\n\n")
string(APPEND code "const char kUsedText[] = \"${text}\";\n\n")
string(APPEND code "}  // namespace tervalis::app\n")
# Unchanged text leaves the file alone, so nothing that uses it is compiled again.
file(WRITE "${OUTPUT}.new" "${code}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
