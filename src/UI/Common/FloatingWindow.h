#pragma once
#include <QPainterPath>

#include <functional>

class QWidget;

// Makes a top-level widget a floating panel that never takes the keyboard focus: frameless tool
// window, always on top, shown without activation, with a clear background. Focus must stay in
// the application the user types into, or a paste would land in the panel.
namespace FloatingWindow {

enum class Input { receivesMouse, ignoresMouse };

void configure(QWidget *window, Input input);

using Outline = std::function<QPainterPath(const QWidget *window)>;

// The window's visible outline (a circle, a rounded plate). With a compositing manager the clear
// background around it blends with the desktop and nothing else happens. Without one that clear
// background would be drawn black: the window is then cut to the outline by a shape mask and its
// views paint an opaque background inside it. Checked again each time the window is shown and
// after it (or `follow`, a view the outline is taken from) is resized or moved; size, position and
// input stay as they are.
void setOutline(QWidget *window, Outline outline, QWidget *follow = nullptr);

// True while the widget's window is cut by a mask and its views must paint opaque.
bool isOpaque(const QWidget *widget);

} // namespace FloatingWindow
