#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QComboBox>

// A pop-up menu picker whose shown entry ends in "…" where the field is too narrow for it, instead
// of stopping mid-glyph at the field's edge.
class ElidingComboBox final : public QComboBox, public PaintedTitle {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // An entry may give a shorter text for the closed field under this role (the list shows the
    // entry's full text).
    static constexpr int closedTextRole = Qt::UserRole + 64;

    // The current entry as the field shows it; the placeholder while nothing is selected.
    QString shownText() const;
    // The width at which the field shows `text` whole, with the style's frame and arrow.
    int widthFor(const QString &text) const;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The current entry's text for the closed field, before any eliding.
    QString wholeText() const;
    QRect labelRect() const;
    int labelWidth() const;
};
