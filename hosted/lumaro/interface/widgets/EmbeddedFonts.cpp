// The build passes the font files' paths (BRVL_LUMARO_FONT_<slot>); each is
// assembled into read-only data of this unit.

#include "hosted/lumaro/interface/widgets/EmbeddedFonts.h"

// Places one file's bytes in read-only data, aligned to 16, between a start label and an end label
// that follows the last byte. Hidden visibility keeps the labels from being exported by a shared
// library. The closing .previous returns the assembler to the section it was in; without it,
// whatever follows would land in .rodata. The path is joined to the neighbouring strings, so it
// has to be a string literal.
#define BRVL_LUMARO_FONT_DATA(slot, path)                                                                              \
    asm(".section .rodata\n.balign 16\n.hidden brvl_lumaro_font_" #slot "\n.global brvl_lumaro_font_" #slot            \
        "\nbrvl_lumaro_font_" #slot ":\n.incbin \"" path "\"\n.hidden brvl_lumaro_font_" #slot                         \
        "_end\n.global brvl_lumaro_font_" #slot "_end\nbrvl_lumaro_font_" #slot "_end:\n.previous\n");                 \
    extern "C" const char brvl_lumaro_font_##slot[];                                                                   \
    extern "C" const char brvl_lumaro_font_##slot##_end[];

#ifdef BRVL_LUMARO_FONT_0
// Guarded by the same test as the slot's case in embeddedFont; the two have to agree, or the case
// would name undeclared symbols.
BRVL_LUMARO_FONT_DATA (0, BRVL_LUMARO_FONT_0)
#endif
#ifdef BRVL_LUMARO_FONT_1
BRVL_LUMARO_FONT_DATA (1, BRVL_LUMARO_FONT_1)
#endif
#ifdef BRVL_LUMARO_FONT_2
BRVL_LUMARO_FONT_DATA (2, BRVL_LUMARO_FONT_2)
#endif
#ifdef BRVL_LUMARO_FONT_3
BRVL_LUMARO_FONT_DATA (3, BRVL_LUMARO_FONT_3)
#endif
#ifdef BRVL_LUMARO_FONT_4
BRVL_LUMARO_FONT_DATA (4, BRVL_LUMARO_FONT_4)
#endif

namespace brvl_lumaro
{
// The size is the distance between the two labels. A slot with no file, or an unknown number,
// gives null bytes and size zero.
EmbeddedFont embeddedFont (int slot)
{
#define BRVL_LUMARO_FONT_CASE(n)                                                                                       \
    case n: return { brvl_lumaro_font_##n, (size_t) (brvl_lumaro_font_##n##_end - brvl_lumaro_font_##n) };
    switch (slot)
    {
#ifdef BRVL_LUMARO_FONT_0
        BRVL_LUMARO_FONT_CASE (0)
#endif
#ifdef BRVL_LUMARO_FONT_1
        BRVL_LUMARO_FONT_CASE (1)
#endif
#ifdef BRVL_LUMARO_FONT_2
        BRVL_LUMARO_FONT_CASE (2)
#endif
#ifdef BRVL_LUMARO_FONT_3
        BRVL_LUMARO_FONT_CASE (3)
#endif
#ifdef BRVL_LUMARO_FONT_4
        BRVL_LUMARO_FONT_CASE (4)
#endif
        default: return {};
    }
#undef BRVL_LUMARO_FONT_CASE
}
} // namespace brvl_lumaro
