# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P embed_file.cmake
#
# Writes OUTPUT, a C++ source that defines hx::iconBytes over the bytes of
# INPUT. Runs at build time so the compiled-in icon can never drift from the
# checked-in file.

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P embed_file.cmake")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()

# 16 bytes a line, each as 0xNN (CMake's regular expressions have no {n}).
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "\n(.)" "\n    \\1" bytes "${bytes}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated at build time from ${name}; edit that file, not this one.\n"
  "#include \"icon_bytes.h\"\n"
  "\n"
  "namespace hx {\n"
  "namespace {\n"
  "const unsigned char kIconFile[] = {\n"
  "    ${bytes}\n"
  "};\n"
  "}  // namespace\n"
  "\n"
  "// constinit: usable from other objects' static initialisers.\n"
  "constinit const std::span<const unsigned char> iconBytes{kIconFile};\n"
  "\n"
  "}  // namespace hx\n")
