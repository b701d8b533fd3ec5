#include "UI/Common/UiAnimation.h"

namespace {
bool g_frozen = false;
}

bool UiAnimation::frozen()
{
    return g_frozen;
}

void UiAnimation::setFrozen(bool frozen)
{
    g_frozen = frozen;
}

int UiAnimation::duration(int milliseconds)
{
    return g_frozen ? 0 : milliseconds;
}
