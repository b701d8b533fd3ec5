#pragma once
// Keys pressed through XTEST on a connection of its own, as a keyboard would send them: every
// client of the display sees them, XInput2 raw events included. Keys still down when it goes
// away are released, so that a failed test leaves no modifier held for the next one. Hold an
// X11InputLock while using it.
#include <vector>

struct _XDisplay;

namespace testing_support {

class XTestKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    // False without a display or without XTEST on it.
    bool isAvailable() const { return m_display != nullptr; }

    // Presses or releases the key of a keysym name ("Control_R").
    void key(const char *keysym, bool press);

private:
    _XDisplay *m_display;
    std::vector<unsigned char> m_down; // keycodes
};

} // namespace testing_support
