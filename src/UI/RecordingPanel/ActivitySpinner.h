#pragma once
#include <QColor>
#include <QWidget>

class QTimer;

// A small indeterminate progress spinner: twelve spokes turning, tinted one colour.
class ActivitySpinner final : public QWidget {
public:
    explicit ActivitySpinner(QColor color, QWidget *parent = nullptr);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    int m_step = 0;
    QTimer *m_timer;
};
