#pragma once
#include <QWidget>

#include <functional>

// The pill's face: a translucent black circle with a white microphone. It acts on the press of
// the button, not its release, and passes the press no further.
class PillContentView final : public QWidget {
public:
    explicit PillContentView(QWidget *parent = nullptr);

    std::function<void()> onMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
