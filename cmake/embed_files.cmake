# Turns every file below FOLDER into a C++ source (OUTPUT) that defines EmbeddedPageFiles(): each
# file's path relative to FOLDER with its bytes, so that the tool serves its page with nothing
# read from disk at run time. Run as a script: cmake -DFOLDER=... -DOUTPUT=... -P embed_files.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS files)
  file(READ "${FOLDER}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line keeps the generated source readable in a debugger.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  # A closing zero keeps an empty file's array legal; it is not counted in the size.
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "      {\"${name}\", std::string_view(reinterpret_cast<const char*>(kFile${index}), ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(source "// Generated from tools/corvane/page/ by cmake/embed_files.cmake; edit the page's files instead.
#include \"tools/corvane/page_files.h\"

namespace corvane_cli {
namespace {

${arrays}
}  // namespace

const std::vector<EmbeddedFile>& EmbeddedPageFiles() {
  static const std::vector<EmbeddedFile> files = {
${entries}  };
  return files;
}

}  // namespace corvane_cli
")
# Written only when it changed, so that an unchanged page rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
