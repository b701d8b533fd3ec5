#pragma once
#include "Platform/PasteKeyPoster.h"

#include <functional>

// Records each paste shortcut; `fails` plays a desktop where no key can be sent. `onPaste` lets
// a test look at the world at the moment the keys go out.
class FakePasteKeyPoster final : public PasteKeyPoster {
public:
    bool postPaste() override
    {
        if (fails)
            return false;
        ++posted;
        if (onPaste)
            onPaste();
        return true;
    }
    bool fails = false;
    int posted = 0;
    std::function<void()> onPaste;
};
