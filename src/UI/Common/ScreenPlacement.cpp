/*
 * Turns bottom-up positions and centred offsets into top-down Qt rectangles. The pill and the
 * recording panel hang from the bottom edge of the available area, and the mode label hangs from
 * the pill.
 */
#include "UI/Common/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

QRect ScreenPlacement::fromBottomUp(const QRect &screen, int x, int yUp, QSize size)
{
    // Example: screen (0,0,1920,1080), x 10, yUp 20, size 140x28 gives a top of 1080 − 20 − 28 =
    // 1032, so the rect is at (10,1032).
    const int screenBottom = screen.y() + screen.height();
    return QRect(QPoint(screen.x() + x, screenBottom - yUp - size.height()), size);
}

QRect ScreenPlacement::pillFrame(const QRect &available)
{
    const QSize size(32, 32);
    const int midX = available.x() + available.width() / 2;
    const int bottom = available.y() + available.height();
    // The 16 subtracted from midX is half the 32 width. Example: available (0,0,1920,1040) gives x
    // 944 and y 1040 − 16 − 32 = 992.
    return QRect(QPoint(midX - 16, bottom - 16 - size.height()), size);
}

QRect ScreenPlacement::modeLabelFrame(const QRect &pill)
{
    const QSize size(140, 28);
    const int midX = pill.x() + pill.width() / 2;
    // The 70 is half the 140 width, so the label is centred on the pill's middle.
    return QRect(QPoint(midX - 70, pill.y() - 8 - size.height()), size);
}

QRect ScreenPlacement::modeLabelInitialFrame(const QRect &primaryScreen)
{
    return fromBottomUp(primaryScreen, 0, 0, QSize(140, 28));
}

QRect ScreenPlacement::recordingPanelFrame(const QRect &available, QSize size)
{
    const int midX = available.x() + available.width() / 2;
    const int bottom = available.y() + available.height();
    return QRect(QPoint(midX - size.width() / 2, bottom - 10 - size.height()), size);
}

QScreen *ScreenPlacement::mainScreen()
{
    return QGuiApplication::primaryScreen();
}
