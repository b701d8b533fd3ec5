/*
 * Gives the sign-in page and the phone sheet one place for their colours and font. Most values
 * forward to the shared Theme and SurfaceStyle. Three brand colours are fixed sRGB values set
 * here.
 */
#include "UI/Login/LoginStyle.h"

#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/Theme.h"

namespace LoginStyle {

QColor windowBackground() { return Theme::System::windowBackground(); }
QColor controlBackground() { return Theme::System::controlBackground(); }
QColor label() { return Theme::System::label(); }
QColor secondaryLabel() { return Theme::System::secondaryLabel(); }
QColor red() { return Theme::System::red(); }
QColor gray() { return Theme::System::gray(); }
QColor talwenGreen() { return SurfaceStyle::talwenGreen(); }
QColor googleBlue() { return QColor::fromRgbF(0.26f, 0.52f, 0.96f); }
QColor weChatGreen() { return QColor::fromRgbF(0.027f, 0.757f, 0.376f); }
QColor phoneGray() { return QColor::fromRgbF(0.2f, 0.2f, 0.25f); }

QFont font(int pixelSize, QFont::Weight weight) { return Theme::font(pixelSize, weight); }

} // namespace LoginStyle
