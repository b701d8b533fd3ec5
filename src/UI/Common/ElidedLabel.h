#pragma once
#include <QLabel>

// One line of outside text (a name, an e-mail address, a dictionary term) that never widens its
// row: given less width than the text needs, it paints the text cut with "…", at the end unless
// told to cut in the middle. text() stays the whole text, so assistive technology reads it all.
//
//   auto *name = new ElidedLabel(Theme::font(12, QFont::DemiBold), Theme::onSurface(), parent);
//   name->setText(displayName);
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // Where the text is cut: Qt::ElideRight (the default) or Qt::ElideMiddle.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_mode; }

    // The text as painted at the current width.
    QString paintedText() const;
    // Whether the painted text is shorter than text().
    bool isElided() const { return paintedText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_mode = Qt::ElideRight;
};
