/*
 * Wraps a QLineEdit so that each user edit passes through TranslationCallTexts::filterPhoneDigits
 * before it is reported by digitsEdited. setDigits writes the model's value back; because setText
 * does not emit textEdited, that write-back never loops into the signal. The field asks for focus
 * once, on its first show, and repaints on each focus change so that paintEvent can draw the
 * focused border.
 */
#include "UI/Main/Pages/TranslationCall/PhoneNumberField.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallTexts.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

PhoneNumberField::PhoneNumberField(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("000 000 0000"));
    setFrame(false);
    setFont(Theme::font(22, QFont::DemiBold));
    setFixedHeight(52);
    setTextMargins(16, 0, 16, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(QStringLiteral("Phone number"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Theme::onSurface());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, Theme::withAlpha(Theme::outline(), 0.6));
    setPalette(palette);
    connect(this, &QLineEdit::textEdited, this, &PhoneNumberField::filterEdit);
}

void PhoneNumberField::setDigits(const QString &digits)
{
    // Skipping an equal text keeps the caret where the user left it, since setText would move it
    // to the end when the model echoes the digits just typed.
    if (text() != digits)
        setText(digits);
}

void PhoneNumberField::filterEdit(const QString &text)
{
    const QString filtered = TranslationCallTexts::filterPhoneDigits(text);
    if (filtered != text) {
        // Keep the caret after the same digits it followed.
        const int digitsBeforeCursor = TranslationCallTexts::filterPhoneDigits(text.left(cursorPosition())).size();
        setText(filtered);
        setCursorPosition(digitsBeforeCursor);
    }
    Q_EMIT digitsEdited(filtered);
}

void PhoneNumberField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // Only the first show takes focus; later returns to the dialer leave focus to the page.
    if (!m_focusRequested) {
        m_focusRequested = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void PhoneNumberField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void PhoneNumberField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void PhoneNumberField::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = hasFocus();
        const qreal width = focused ? 2 : 1;
        QPainterPath shape;
        // Insetting by half the pen width keeps the whole stroke inside the widget: a 2-pixel pen
        // sits 1 pixel in, a 1-pixel pen 0.5.
        shape.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
        p.fillPath(shape, Theme::surfaceContainerLowest());
        p.setPen(QPen(focused ? Theme::primaryContainer()
                              : Theme::withAlpha(Theme::outlineVariant(), 0.5),
                      width));
        p.drawPath(shape);
    }
    // The inner scope ends the painter before QLineEdit paints its text and caret over the fill.
    QLineEdit::paintEvent(event);
}
