#pragma once
#include <QAbstractButton>
#include <QColor>

// An on/off switch (a checkable button): a capsule track, tinted when on, with a white knob.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setTint(const QColor &tint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_tint;
};
