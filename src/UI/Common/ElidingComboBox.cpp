#include "UI/Common/ElidingComboBox.h"

#include "UI/Common/ButtonKeys.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <cmath>

QRect ElidingComboBox::labelRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel inside the field on each side.
    return field.adjusted(1, 0, -1, 0);
}

int ElidingComboBox::labelWidth() const
{
    return labelRect().width();
}

PaintedTitle::Painted ElidingComboBox::paintedTitle() const
{
    if (isEditable())
        return {};
    return {wholeText(), shownText(), QRectF(labelRect()), font(), true};
}

QString ElidingComboBox::wholeText() const
{
    if (currentIndex() < 0)
        return placeholderText();
    const QVariant closed = itemData(currentIndex(), closedTextRole);
    return closed.isValid() ? closed.toString() : currentText();
}

QString ElidingComboBox::shownText() const
{
    const QString text = wholeText();
    const QFontMetricsF metrics(font());
    const qreal room = labelWidth();
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // Glyphs drawn from fallback fonts (flags) can run wider than measured: elide with a margin.
    return metrics.elidedText(text, Qt::ElideRight, room - std::ceil(metrics.averageCharWidth()));
}

int ElidingComboBox::widthFor(const QString &text) const
{
    // What the style takes around the label at the present width stays the same at any width.
    const int chrome = width() - labelWidth();
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + chrome;
}

void ElidingComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!isEditable()) {
        option.currentText = shownText();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    // The style draws no focus on a pop-up picker: the kit's ring shows where the keyboard is.
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), 6);
}
