#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QComboBox>

// A pop-up menu picker whose shown entry ends in "…" where the field is too narrow for it, instead
// of stopping mid-glyph at the field's edge.
class ElidingComboBox final : public QComboBox, public PaintedTitle {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The current entry as the field shows it.
    QString shownText() const;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect labelRect() const;
    int labelWidth() const;
};
