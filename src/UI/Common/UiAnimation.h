#pragma once
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;
class QVariantAnimation;

// The view kit's animations (banner slide, row hover, step fades) run for their duration, except
// when frozen: then every animation jumps to its end at once. The snapshot tool and tests freeze
// them so that pictures show the final state.
namespace UiAnimation {

bool frozen();
void setFrozen(bool frozen);
// The duration to give an animation: `milliseconds`, or 0 while frozen.
int duration(int milliseconds);

// Runs `animation` from `from` to `to` over `milliseconds` along `curve`, restarting it if it runs;
// valueChanged reports `from` at once. Frozen, it is not started: its value jumps to `to` at once
// (valueChanged, then finished, are emitted as a finished animation would). Tests read the
// animation's duration, curve and end value, and jump to its end with setCurrentTime(duration()).
void run(QVariantAnimation *animation, const QVariant &from, const QVariant &to, int milliseconds,
         QEasingCurve curve);

} // namespace UiAnimation
