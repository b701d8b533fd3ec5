#pragma once
#include <QAbstractButton>
#include <QColor>

// A whole card that is one button: it draws the standard card surface, holds any layout, and the
// whole rectangle takes the click. Its children let clicks through.
class CardButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal radius = 12;

    explicit CardButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;
};
