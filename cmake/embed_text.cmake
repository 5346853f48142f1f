# cmake -DINPUT=file -DOUTPUT=file.inc -DNAME=Symbol -P embed_text.cmake
# Writes the bytes of INPUT as `constexpr char NAME[]`, ended by a NUL, so
# that a text kept as a file of its own (where editors and linters see it)
# is part of the program that writes it.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Made from ${INPUT} by the build.\nconstexpr char ${NAME}[] = {\n    ${bytes}'\\0'};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
