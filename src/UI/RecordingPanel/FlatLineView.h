#pragma once
#include <QColor>
#include <QWidget>

// The resting line shown while the transcript is polished: 16 short dashes in a faded mode colour.
class FlatLineView final : public QWidget {
public:
    explicit FlatLineView(QColor color, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
