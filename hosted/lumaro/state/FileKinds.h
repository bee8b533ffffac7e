#pragma once

// The words that name Lumaro's kinds of file (the extension is a dot and
// the word) and the audio choosers' patterns.

namespace brvl_lumaro
{
inline constexpr const char* presetFileKind = "rozoz";
inline constexpr const char* wavetableFileKind = "verivivuva";
inline constexpr const char* lfoFileKind = "reduzezi";
inline constexpr const char* bankFileKind = "deradivuv";
inline constexpr const char* skinFileKind = "dedoruziz";
inline constexpr const char* sampleFileFilter = "*.wav;*.flac";
inline constexpr const char* wavetableFileFilter = "*.verivivuva;*.wav;*.flac";
} // namespace brvl_lumaro
