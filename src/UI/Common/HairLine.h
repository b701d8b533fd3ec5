#pragma once
#include <QWidget>

// A separating line 1 px high across the widget, inset from both sides, in the separator colour.
class HairLine final : public QWidget {
public:
    explicit HairLine(int inset = 0, QWidget *parent = nullptr);
    int inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_inset;
};
