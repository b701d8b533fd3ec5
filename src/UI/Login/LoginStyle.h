#pragma once
#include <QColor>
#include <QFont>

// The colours and fonts of the sign-in page and the phone sheet, in one place: the kit's Theme
// (desktop colours fixed to their light values) and the page's own brand colours.
namespace LoginStyle {

QColor windowBackground();
QColor controlBackground();
QColor label();
QColor secondaryLabel();
QColor red();
QColor gray();
QColor talwenGreen();
// The Google "G": sRGB (0.26, 0.52, 0.96).
QColor googleBlue();
// The WeChat button: sRGB (0.027, 0.757, 0.376).
QColor weChatGreen();
// The phone button: sRGB (0.2, 0.2, 0.25).
QColor phoneGray();

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace LoginStyle
