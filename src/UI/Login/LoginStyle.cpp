#include "UI/Login/LoginStyle.h"

#include "UI/Common/SurfaceStyle.h"

namespace LoginStyle {

QColor windowBackground() { return QColor(0xEC, 0xEC, 0xEC); }
QColor controlBackground() { return Qt::white; }
QColor label() { return QColor(0, 0, 0, qRound(0.85 * 255)); }
QColor secondaryLabel() { return QColor(0, 0, 0, qRound(0.5 * 255)); }
QColor red() { return QColor(0xFF, 0x3B, 0x30); }
QColor gray() { return QColor(0x8E, 0x8E, 0x93); }
QColor talwenGreen() { return SurfaceStyle::talwenGreen(); }
QColor googleBlue() { return QColor::fromRgbF(0.26f, 0.52f, 0.96f); }
QColor weChatGreen() { return QColor::fromRgbF(0.027f, 0.757f, 0.376f); }
QColor phoneGray() { return QColor::fromRgbF(0.2f, 0.2f, 0.25f); }

QFont font(int pixelSize, QFont::Weight weight) { return SurfaceStyle::font(pixelSize, weight); }

} // namespace LoginStyle
