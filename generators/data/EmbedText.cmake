# Writes OUTPUT, a source file defining brimvale::presets::genrePresetText
# with the whole of INPUT as one raw string literal.
file(READ ${INPUT} text)
string(FIND "${text}" ")json\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the literal's closing delimiter")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; do not edit.\nnamespace brimvale::presets\n{\nextern const char* const genrePresetText;\nconst char* const genrePresetText = R\"json(${text})json\";\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
