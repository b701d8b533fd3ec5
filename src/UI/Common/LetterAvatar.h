#pragma once
#include <QColor>
#include <QWidget>

// A filled circle with a letter (or a symbol) centred on it.
class LetterAvatar final : public QWidget {
    Q_OBJECT
public:
    // Defaults: Theme::primaryContainer() at 18 % opacity, foreground Theme::primary().
    explicit LetterAvatar(int diameter, QWidget *parent = nullptr);

    // Shows `letter` (any text, drawn as given) at a pixel size and weight.
    void setLetter(const QString &letter, int pixelSize, QFont::Weight weight = QFont::DemiBold);
    // Whom the avatar stands for: what assistive technology reads (the letter alone says nothing).
    void setPerson(const QString &name);
    // Shows a symbol instead (SymbolIcon names).
    void setSymbol(const QString &symbol, int pixelSize);
    void setColors(const QColor &fill, const QColor &foreground);

    QString letter() const { return m_letter; }
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    QString m_letter;
    QString m_symbol;
    int m_pixelSize = 12;
    QFont::Weight m_weight = QFont::DemiBold;
    QColor m_fill;
    QColor m_foreground;
};
