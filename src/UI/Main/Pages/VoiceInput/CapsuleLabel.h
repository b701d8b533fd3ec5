#pragma once
#include <QColor>
#include <QLabel>

// A short label on a filled capsule (the mode badges).
class CapsuleLabel final : public QLabel {
    Q_OBJECT
public:
    CapsuleLabel(const QString &text, QColor fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
};
