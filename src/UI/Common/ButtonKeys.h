#pragma once
#include <QRectF>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QWidget;

// Keyboard habits shared by the painted buttons of the floating surfaces and the tray panel, so
// that they are used like the platform's own buttons.
namespace ButtonKeys {

// Return and Enter press the button, as Space does. True when the key was taken.
bool pressOnReturn(QAbstractButton *button, QKeyEvent *event);

// The ring that shows which painted button has the keyboard focus; drawn only while it has it
// (the buttons take focus from Tab and arrows, never from a click, so mouse use looks as before).
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &shape, qreal radius);

} // namespace ButtonKeys
