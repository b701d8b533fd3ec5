#pragma once
#include <QLabel>

// One line of outside text (a name, an e-mail address) that never widens its row: given less
// width than the text needs, it paints the text cut at the end with "…". text() stays the whole
// text, so assistive technology reads it all.
//
//   auto *name = new ElidedLabel(Theme::font(12, QFont::DemiBold), Theme::onSurface(), parent);
//   name->setText(displayName);
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // The text as painted at the current width.
    QString paintedText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
