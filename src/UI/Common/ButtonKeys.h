#pragma once
#include <QPoint>
#include <QRectF>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QMenu;
class QPainter;
class QWidget;

// Keyboard habits shared by the painted buttons of the floating surfaces and the tray panel, so
// that they are used like the platform's own buttons.
namespace ButtonKeys {

// Return and Enter press the button, as Space does. True when the key was taken.
bool pressOnReturn(QAbstractButton *button, QKeyEvent *event);

// A picker's key: Return, Enter, Up and Down open its menu (by a click on the button, so the
// menu opens as it does for the pointer). True when the key was taken.
bool openOnKey(QAbstractButton *button, QKeyEvent *event);

// Opens a picker's menu at `globalPos` with the entry of the value shown current (`current`, by
// default the checked entry), so that the arrows move on from it and Return keeps it.
void popupAtChoice(QMenu *menu, QPoint globalPos, QAction *current = nullptr);

// The ring that shows which painted button has the keyboard focus; drawn only while it has it
// (the buttons take focus from Tab and arrows, never from a click, so mouse use looks as before).
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &shape, qreal radius);

} // namespace ButtonKeys
