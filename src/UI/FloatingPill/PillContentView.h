#pragma once
#include <QAbstractButton>

#include <functional>

// The pill's face: a translucent black circle with a white microphone. It acts on the press of
// the primary button (other buttons do nothing), not its release, and passes the press no further. To assistive technology it is a
// button named "Talwen" whose press action does what a click does.
class PillContentView final : public QAbstractButton {
public:
    explicit PillContentView(QWidget *parent = nullptr);

    std::function<void()> onMouseDown;

    // The disc's colour where no compositing manager blends it with the desktop.
    static QColor opaqueFill();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
