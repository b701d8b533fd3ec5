#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// A flat button drawn as a filled rounded rectangle with an optional symbol before its title.
// No system chrome; the whole rectangle is clickable.
class ChipButton final : public QAbstractButton {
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Look m_look;
};
