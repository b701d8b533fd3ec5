#pragma once
#include <QColor>
#include <QWidget>

// A 1 px horizontal line across the whole width in a given colour (the sheets' dividers, drawn
// in the separator colour at a reduced opacity).
class SoftDivider final : public QWidget {
public:
    explicit SoftDivider(QColor color, QWidget *parent = nullptr);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
