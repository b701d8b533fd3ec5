#pragma once
#include <memory>

// Answers what the two permissions mean on this desktop. There is no trust list to be put on and
// no prompt to show: "accessibility" holds when an X11 display with XInput2 2.1 (the global
// hotkeys) and XTEST (the synthesised paste) is reachable, and "microphone" when a capture device
// exists.
class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    virtual bool isAccessibilityTrusted() = 0;
    virtual bool hasCaptureDevice() = 0;

    static std::shared_ptr<PermissionProbe> system();
    // The accessibility answer for the display named by DISPLAY.
    static bool x11InputAvailable();
};
