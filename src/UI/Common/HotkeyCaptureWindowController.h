#pragma once
#include <QPointer>
#include <QWidget>

// Holds the window of a chord capture shown on its own. The session controller keeps one; no
// control shows it today.
class HotkeyCaptureWindowController final {
public:
    QPointer<QWidget> window;
};
