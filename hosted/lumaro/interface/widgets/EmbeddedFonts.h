#pragma once

// The font files compiled into the program, by slot of the font set:
// regular, light, title, title regular, monospace. A slot whose file was
// not found at build time is empty.

#include <cstddef>

namespace brvl_lumaro
{
struct EmbeddedFont
{
    const void* bytes = nullptr;
    size_t size = 0;
};

EmbeddedFont embeddedFont (int slot);
} // namespace brvl_lumaro
