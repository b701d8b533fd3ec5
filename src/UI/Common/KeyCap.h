#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QWidget>

class QVariantAnimation;

// One key of the capture sheet's keyboard drawing: a 42 by 42 cap, lit green while held.
class KeyCap final : public QWidget, public PaintedTitle {
    Q_OBJECT
public:
    explicit KeyCap(QString label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override { return {42, 42}; }
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QString m_label;
    bool m_active = false;
    qreal m_lit = 0; // 0 unlit … 1 lit, animated
    QVariantAnimation *m_animation;
};
