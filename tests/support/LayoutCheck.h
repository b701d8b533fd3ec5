#pragma once
// The layout check: walks every visible widget of a shown, settled window and reports what a user
// would see as broken. Each finding names the widget by its object path (object names, or class
// names where a widget has none, from the window down).
//
//   - a word-wrapping label shorter than its height for its width (its last lines are cut);
//   - a label or button narrower or lower than its text needs, unless its painted text ends with
//     "…" (a label meant to elide shows the elided text);
//   - a label that elides though its whole text fits; a text that ends in "…" of its own is held
//     to its size like any other;
//   - a widget that paints its own title (a button, a pill, a picker's face: PaintedTitle) and
//     paints it elided, or elided though it fits where it may elide, or cut by its room or edges;
//   - a visible child partly outside its parent (a scroll area's content excepted), and a scroll
//     area's content wider than its viewport where the area does not scroll across;
//   - a visible widget that covers a visible sibling, unless it is marked as meant to
//     (Overlay::markCovering: the sheet host, a notice floating on a card);
//   - a widget given room by its parent's layout but drawn invisible by its effect (an empty
//     band), and a widget that says it paints all of itself (opaque) but leaves pixels unpainted;
//   - text under 3:1 against the background it is drawn on (labels and painted titles);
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
QStringList overlapping(QWidget *window);
// Widgets given room but drawn invisible; with `opaqueWidgets`, also each widget that says it
// paints all of itself, drawn alone (for windows not looked at as a whole).
QStringList emptyBands(QWidget *window, bool opaqueWidgets);
// Text whose contrast to what it is drawn on is under `least`: the background is the colour
// most of the text's area shows, the text the colour standing out most (a label's own colour
// where it shows whole).
QStringList lowContrast(QWidget *window, double least = 3.0);
// `window` drawn over the vivid colour, as the backing store would draw it (a translucent
// window's own background left out); the count of pixels still of that colour.
QImage drawnOverBackdrop(QWidget *window);
int unpaintedPixels(const QImage &drawn);
QStringList unpainted(QWidget *window);

} // namespace LayoutCheck
