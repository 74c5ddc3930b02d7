# Writes the bytes of INPUT as a C++ array SYMBOL into the header OUTPUT.
# Usage: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_bytes.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
     "// Made at build time from ${name}: do not edit.\n#pragma once\n\n"
     "inline constexpr unsigned char ${SYMBOL}[] = {\n    ${bytes}\n};\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
