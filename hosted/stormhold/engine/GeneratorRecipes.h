/*
 * Declares one free function per family of sound, all taking the same read-only context and
 * returning nothing.
 */
#pragma once

// The recipes of the sound generator's types (see SoundGenerator.h).

#include "hosted/stormhold/engine/SoundGenerator.h"

namespace brvl_stormhold::stormhold::recipe
{
void subBass (const RecipeContext& c);
void analogBass (const RecipeContext& c);
void digitalBass (const RecipeContext& c);
void growlBass (const RecipeContext& c, bool wobble);
void reeseBass (const RecipeContext& c);
void acidLine (const RecipeContext& c);
// Shares its signature with pad, keys and sequence, and the type is a plain int, so the compiler
// cannot catch a number meant for another family.
void lead (const RecipeContext& c, int type);
void pad (const RecipeContext& c, int type);
void keys (const RecipeContext& c, int type);
void sequence (const RecipeContext& c, int type);
void stab (const RecipeContext& c);
void percussive (const RecipeContext& c);
void sweep (const RecipeContext& c);
// The flag has no default, so every caller must choose.
void texture (const RecipeContext& c, bool soundEffect);
void dubTechnoChord (const RecipeContext& c);
} // namespace brvl_stormhold::stormhold::recipe
