# Writes a C++ source that registers the bytes of a file as a named resource of the program.
#   cmake -DINPUT=Unit1.frm -DOUTPUT=Unit1Res.cpp -DNAME=TFORM1 -P EmbedResource.cmake
file(READ "${INPUT}" Hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Bytes "${Hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n  " Bytes "${Bytes}")
get_filename_component(Source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${Source}: the resource ${NAME}.\n"
  "#include <kalot/vcl/core/Resources.h>\n\n"
  "namespace {\n\n"
  "const uint8_t Data[] = {\n  ${Bytes}\n};\n\n"
  "const vcl::TResourceRegistration Registration(\"${NAME}\", Data, sizeof Data);\n\n"
  "}  // namespace\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
