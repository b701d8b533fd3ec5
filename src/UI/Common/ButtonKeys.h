#pragma once
#include <QList>
#include <QPoint>
#include <QRectF>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QMenu;
class QPainter;
class QPainterPath;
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

// The ring that shows which control has the keyboard focus, in the theme's colour; drawn only
// while the widget holds a focus the keyboard gave it (Tab, Shift+Tab, a shortcut), never after a
// click or a focus the program gave on its own, so pointer use shows no ring.
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &shape, qreal radius);
// The same ring around an ellipse (round buttons).
void paintFocusRingEllipse(QPainter &painter, const QWidget *widget, const QRectF &ellipse);
// Draws the ring unconditionally: a 2 px line in the primary colour with a 1 px light line inside
// it, so that it shows on a white control and on one filled with the primary colour alike.
void drawFocusRing(QPainter &painter, const QPainterPath &shape);
// Whether `widget` has the focus and the keyboard gave it.
bool showsFocusRing(const QWidget *widget);
// Whether the user's latest input was a key press rather than a pointer press.
bool lastInputWasKeyboard();

// Whether Tab can stop on `widget` inside `within` (a sheet, a popover): it takes Tab, is enabled
// and shown, and hands its focus to nobody else.
bool takesTab(const QWidget *widget, const QWidget *within);
// The controls inside `within` that Tab stops on, in focus order.
QList<QWidget *> tabStops(QWidget *within);

} // namespace ButtonKeys
