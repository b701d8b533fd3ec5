#pragma once
#include <QColor>
#include <QLabel>

// A short plain-text label on a filled capsule (plan badges, the "recommended" mark). The padding
// is the label's contents margins.
class CapsuleBadge final : public QLabel {
    Q_OBJECT
public:
    CapsuleBadge(const QString &text, const QFont &font, QColor fill, QColor textColor, QMargins padding,
                 QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
};
