# Script behind kazo_embed: turns the file INPUT into the header OUTPUT.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
file(WRITE "${OUTPUT}" "#pragma once\nnamespace kazo::guest {\ninline constexpr unsigned char ${NAME}[] = {${bytes}};\n}\n")
