#pragma once
#include <QAbstractButton>
#include <QColor>

class QHBoxLayout;
class QVariantAnimation;

// A clickable row (sidebar items, list rows): its whole rectangle is the button, its children are
// laid out in rowLayout() and let the clicks through. Its background is a rounded rectangle in the
// fill colour at `selectedOpacity` while selected, at `hoverOpacity` while hovered and not
// selected, and transparent otherwise; hover changes animate over 0.1 s. "Selected" is the
// button's checked state, so assistive technology reads it as the current choice.
class HoverRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverRow(QWidget *parent = nullptr);

    QHBoxLayout *rowLayout() const { return m_row; }
    // Adds a child to the row; it lets mouse events through to the row.
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = {});

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    bool isHovering() const { return m_hovering; }

    void setFillColor(const QColor &color);
    void setOpacities(qreal selected, qreal hover);
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the row draws its focus ring: it has the focus and got it from the keyboard.
    bool showsFocusRing() const;

Q_SIGNALS:
    void hoveringChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Clicks select through `clicked`; the owner decides what is selected.
    void nextCheckState() override {}

private:
    void setHovering(bool hovering);

    QHBoxLayout *m_row;
    QColor m_fill;
    qreal m_selectedOpacity = 0.85;
    qreal m_hoverOpacity = 0.40;
    qreal m_radius = 8;
    bool m_hovering = false;
    qreal m_hoverLevel = 0; // 0..1, animated
    QVariantAnimation *m_hoverAnimation;
};
