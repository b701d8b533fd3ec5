#pragma once
#include <functional>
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

    // The desktop's probe, made by what the composition root installed; nothing when none was.
    static std::shared_ptr<PermissionProbe> system();
    static void installSystem(std::function<std::shared_ptr<PermissionProbe>()> make);
};
