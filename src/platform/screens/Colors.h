// Colours as stored and written by the program: &H00BBGGRR, with system colours from &H80000000 on.
#pragma once

#include <QColor>
#include <cstdint>

QColor VbColor(std::uint32_t value);
std::uint32_t VbColorValue(const QColor& color);  // a plain &H00BBGGRR value

// A few named system colours used by screens.
inline constexpr std::uint32_t kVbButtonFace = 0x8000000F;
inline constexpr std::uint32_t kVbWindowBackground = 0x80000005;
inline constexpr std::uint32_t kVbWindowText = 0x80000008;
inline constexpr std::uint32_t kVbHighlight = 0x8000000D;
inline constexpr std::uint32_t kVbHighlightText = 0x8000000E;
