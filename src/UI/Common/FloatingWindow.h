#pragma once

class QWidget;

// Makes a top-level widget a floating panel that never takes the keyboard focus: frameless tool
// window, always on top, shown without activation, with a clear background. Focus must stay in
// the application the user types into, or a paste would land in the panel.
namespace FloatingWindow {

enum class Input { receivesMouse, ignoresMouse };

void configure(QWidget *window, Input input);

} // namespace FloatingWindow
