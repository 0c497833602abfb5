#include "platform/screens/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor systemColor(std::uint32_t index)
{
    const QPalette p = QGuiApplication::palette();
    switch (index) {
    case 0x00: return p.color(QPalette::Base);            // scroll bars
    case 0x01: return p.color(QPalette::Window);          // desktop
    case 0x02: return p.color(QPalette::Highlight);       // active title bar
    case 0x03: return p.color(QPalette::Mid);             // inactive title bar
    case 0x04: return p.color(QPalette::Window);          // menu bar
    case 0x05: return p.color(QPalette::Base);            // window background
    case 0x06: return p.color(QPalette::Shadow);          // window frame
    case 0x07: return p.color(QPalette::WindowText);      // menu text
    case 0x08: return p.color(QPalette::Text);            // window text
    case 0x09: return p.color(QPalette::HighlightedText); // title bar text
    case 0x0A: return p.color(QPalette::Mid);             // active border
    case 0x0B: return p.color(QPalette::Mid);             // inactive border
    case 0x0C: return p.color(QPalette::Dark);            // application workspace
    case 0x0D: return p.color(QPalette::Highlight);
    case 0x0E: return p.color(QPalette::HighlightedText);
    case 0x0F: return p.color(QPalette::Button);          // button face
    case 0x10: return p.color(QPalette::Dark);            // button shadow
    case 0x11: return p.color(QPalette::PlaceholderText); // grey text
    case 0x12: return p.color(QPalette::ButtonText);
    case 0x13: return p.color(QPalette::WindowText);      // inactive caption text
    case 0x14: return p.color(QPalette::Light);           // button highlight
    case 0x15: return p.color(QPalette::Shadow);          // 3D dark shadow
    case 0x16: return p.color(QPalette::Midlight);        // 3D light
    case 0x17: return p.color(QPalette::ToolTipText);
    case 0x18: return p.color(QPalette::ToolTipBase);
    default: return p.color(QPalette::Window);
    }
}

} // namespace

QColor VbColor(std::uint32_t value)
{
    if (value & 0x80000000u)
        return systemColor(value & 0xFFu);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::uint32_t VbColorValue(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}
