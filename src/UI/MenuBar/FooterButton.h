#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// One row of the menu-bar panel's footer (and the meeting row): a symbol in a 15 px frame, a
// title, an optional subtitle at the right end, and a soft highlight while the pointer is over it.
// No system chrome; the whole rectangle is clickable. Tab and arrows reach it, Space and Return
// press it.
class FooterButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    FooterButton(QString icon, QString title, QWidget *parent = nullptr);

    QString symbol() const { return m_icon; }
    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    bool isHovering() const { return m_isHovering; }

    void setSymbol(const QString &symbol);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // The symbol's colour; the secondary text colour when not set.
    void setIconColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);
    // Where the title goes at the current size, left of the subtitle.
    QRect titleRect() const;

    QString m_icon;
    QString m_subtitle;
    QColor m_iconColor;
    bool m_isHovering = false;
    qreal m_highlight = 0;
    QVariantAnimation *m_animation;
};
