/*
 * Derives each call-page font from the application font, overriding only size, weight and italics.
 */
#include "UI/Common/CallPageStyle.h"

#include <QApplication>

QFont CallPageStyle::font(int pixelSize, QFont::Weight weight, bool italic)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}
