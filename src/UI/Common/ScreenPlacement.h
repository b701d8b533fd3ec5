#pragma once
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Window placement of the floating surfaces. Their positions are given from the bottom of the
// screen upward (origin at the bottom-left of the primary screen, y growing up); these helpers
// turn them into Qt's top-down coordinates.
namespace ScreenPlacement {

// A window of `size` whose bottom-left corner sits at (x, yUp) in bottom-up coordinates of a
// screen whose full geometry is `screen`.
QRect fromBottomUp(const QRect &screen, int x, int yUp, QSize size);

// The pill: centred horizontally, 16 above the bottom of the available area.
QRect pillFrame(const QRect &available);
// The mode label: centred over the pill, 8 above it.
QRect modeLabelFrame(const QRect &pillFrame);
// The mode label before the pill exists: its bottom-left corner at the screen origin.
QRect modeLabelInitialFrame(const QRect &primaryScreen);
// The recording panel: centred horizontally, 10 above the bottom of the available area.
QRect recordingPanelFrame(const QRect &available, QSize size);

// The primary screen, or nullptr when the system reports none.
QScreen *mainScreen();

} // namespace ScreenPlacement
