#pragma once
// Where another process's window sits on the test display, as the window manager lists it.
#include <QByteArray>
#include <QRect>

#include <optional>

namespace testing_support {

// The client area, in screen coordinates, of the viewable top-level window of process `pid`
// titled `title`; nothing without a display or such a window.
std::optional<QRect> x11ClientArea(qint64 pid, const QByteArray &title);

} // namespace testing_support
