#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

// A mode's icon: a tinted circle with the mode's symbol, or its letters, in the tint.
class ModeBadgeIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 40;

    ModeBadgeIcon(QString symbol, QString letters, QColor tint, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(diameter, diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_letters;
    QColor m_tint;
};
