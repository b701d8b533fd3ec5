#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// A flat button drawn as a filled rounded rectangle with an optional symbol before its title.
// No system chrome; the whole rectangle is clickable.
class ChipButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    struct Look {
        QString symbol; // empty: title only
        int symbolPixelSize = 11;
        int titlePixelSize = 12;
        QFont::Weight titleWeight = QFont::DemiBold;
        QMargins padding{12, 5, 12, 5};
        qreal cornerRadius = 6;
        QColor fill;  // invalid: no background
        QColor foreground{Qt::white};
        int spacing = 4;
    };

    ChipButton(const QString &title, Look look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Where the title goes at the current size.
    QRect titleRect() const;

    Look m_look;
};
