#pragma once
#include "Platform/PermissionProbe.h"

// The permissions on an X11 desktop: XInput2 2.1 and XTEST on the display named by DISPLAY, and
// a capture device among the multimedia inputs.
class LinuxPermissionProbe final : public PermissionProbe {
public:
    bool isAccessibilityTrusted() override { return x11InputAvailable(); }
    bool hasCaptureDevice() override;

    // The accessibility answer for the display named by DISPLAY.
    static bool x11InputAvailable();
};
