#pragma once

// The view kit's animations (banner slide, row hover) run for their duration, except when frozen:
// then every animation jumps to its end at once. The snapshot tool and tests freeze them so that
// pictures show the final state.
namespace UiAnimation {

bool frozen();
void setFrozen(bool frozen);
// The duration to give an animation: `milliseconds`, or 0 while frozen.
int duration(int milliseconds);

} // namespace UiAnimation
