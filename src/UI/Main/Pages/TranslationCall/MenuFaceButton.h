#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class QMenu;

// The face of a call-form menu: a rounded field with a text and a chevron, no system chrome.
// Pressing it opens its menu under it.
class MenuFaceButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor textColor;
        int chevronPixelSize = 11;
        QColor fill;
        QColor border; // invalid: none
        int padding = 16;
        int spacing = 6;
        bool chevronAtEdge = true; // flexible space between text and chevron
    };

    MenuFaceButton(Look look, QWidget *parent = nullptr);

    void setMenu(QMenu *menu) { m_menu = menu; }
    QMenu *menu() const { return m_menu; }
    QSize sizeHint() const override;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Where the value goes at the current size.
    QRect textRect() const;

    Look m_look;
    QMenu *m_menu = nullptr;
};
