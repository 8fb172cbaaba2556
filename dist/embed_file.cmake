# Writes a C++ source that holds a file's bytes as an array, for the program
# to carry them with it: cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=symbol -P embed_file.cmake
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.part
    "// Written by the build from ${INPUT}.\n"
    "#include <cstddef>\n#include <cstdint>\n\n"
    "extern const uint8_t ${NAME}[] = {\n${bytes}};\n"
    "extern const size_t ${NAME}Size = sizeof ${NAME};\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
