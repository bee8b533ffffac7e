#pragma once

// The name a modulation source or control shows in menus and on its
// button: "aftertouch" reads "After Touch", "lfo_1" reads "Lfo 1".

#include <string>

namespace brvl_lumaro
{
std::string getUiSourceDisplayName (const std::string& name);
} // namespace brvl_lumaro
