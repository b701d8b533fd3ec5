#pragma once
#include <QColor>
#include <QLabel>

// A small capsule with a language name in its tint, on the tint at 12 %.
class LanguageTag final : public QLabel {
    Q_OBJECT
public:
    LanguageTag(const QString &name, const QColor &tint, QWidget *parent = nullptr);

    void setName(const QString &name) { setText(name); }
    const QColor &tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
};
