#pragma once
#include <QFont>
#include <QRectF>
#include <QString>

// A widget that paints its own title (no label inside) says what it painted and where, so that a
// look at the screen from outside can tell a whole title from one elided or cut by the widget's
// edge. The widget answers from the same geometry its paint event uses.
//
//   class ChipButton final : public QAbstractButton, public PaintedTitle { ...
//       Painted paintedTitle() const override;
class PaintedTitle {
public:
    struct Painted {
        QString whole;         // the title the widget was given
        QString shown;         // as painted (elided where it did not fit)
        QRectF room;           // where it is painted, in the widget's own coordinates
        QFont font;            // the font it is painted in
        bool mayElide = false; // a field that shortens a long entry, not a button whose title must show
    };

    // The title as the last paint painted it at the widget's current size.
    virtual Painted paintedTitle() const = 0;

    virtual ~PaintedTitle() = default;
};
