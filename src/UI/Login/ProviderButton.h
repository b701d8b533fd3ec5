#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

// One of the four sign-in buttons: a rounded rectangle (radius 8, 44 high, as wide as its
// column) with an icon and a title centred on it. The icon is a symbol of the symbol table or a
// single letter (the Google "G"). A disabled button is drawn faded.
class ProviderButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor textColor;
        QColor border;          // invalid: none
        qreal opacity = 1.0;    // the whole button
        QString symbol;         // a symbol name, or empty
        QString letter;         // drawn when there is no symbol
        QColor iconColor;
        int iconPixelSize = 14;
        QFont::Weight iconWeight = QFont::Normal;
    };

    ProviderButton(const Look &look, const QString &text, QWidget *parent = nullptr);

    static constexpr int buttonHeight = 44;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The icon's width and where the icon and the title start, centred together.
    struct Placement {
        int iconWidth;
        int iconX;
        QRect title;
    };
    Placement placement() const;

    Look m_look;
};
