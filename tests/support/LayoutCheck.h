#pragma once
// The layout check: walks every visible widget of a shown, settled window and reports what a user
// would see as broken. Each finding names the widget by its object path (object names, or class
// names where a widget has none, from the window down).
//
//   - a word-wrapping label shorter than its height for its width (its last lines are cut);
//   - a label or button narrower or lower than its text needs, unless its painted text ends with
//     "…" (a label meant to elide shows the elided text);
//   - a kit button that paints its title elided (buttons are given their size hint, never less);
//   - a visible child partly outside its parent (a scroll area's content excepted), and a scroll
//     area's content wider than its viewport where the area does not scroll across;
//   - for an opaque window: pixels nothing paints (the window is drawn over a vivid colour that
//     no view uses, then looked for).
//
// Run it on a window after it is shown and its layouts settled (see Snapshots::settle):
//   const QStringList faults = LayoutCheck::run(window);
#include <QImage>
#include <QStringList>

class QWidget;

namespace LayoutCheck {

struct Options {
    // Look for unpainted pixels: for windows that are meant to be opaque everywhere.
    bool opaque = true;
};

// The object path of `widget`, e.g. "MainAppView/sidebar/QLabel#2".
QString pathOf(const QWidget *widget);

// Every fault found in `window` and its visible children, one line each: "<path>: <what>".
QStringList run(QWidget *window, const Options &options = {});

// The separate parts, for tests that want one.
QStringList cutText(QWidget *window);
QStringList outsideParents(QWidget *window);
// `window` drawn over the vivid colour, as the backing store would draw it (a translucent
// window's own background left out); the count of pixels still of that colour.
QImage drawnOverBackdrop(QWidget *window);
int unpaintedPixels(const QImage &drawn);
QStringList unpainted(QWidget *window);

} // namespace LayoutCheck
