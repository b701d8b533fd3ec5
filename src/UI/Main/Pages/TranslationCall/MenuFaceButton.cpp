/*
 * Draws a button as a rounded field with a value and a chevron, and opens a QMenu beneath it on a
 * click or an opening key. The Look passed at construction sets the font, colours, padding and
 * whether the chevron sits at the far edge or just after the text. The owner sets the text and the
 * menu. On a click, the entry whose text equals the shown text becomes the current choice.
 * textRect feeds both paintedTitle and paintEvent, so the elided text and the chevron's place
 * agree.
 */
#include "UI/Main/Pages/TranslationCall/MenuFaceButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/Theme.h"
#include "UI/Common/SymbolIcon.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

MenuFaceButton::MenuFaceButton(Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Named by its subject and the value it shows; pressing it opens the menu.
    KitAccessible::setRole(this, QAccessible::ButtonMenu);
    KitAccessible::setShowsValue(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Without a menu, a click does nothing.
        if (!m_menu)
            return;
        // The entry of the value shown is the current one: the face shows its text.
        QAction *current = nullptr;
        for (QAction *action : m_menu->actions())
            if (!current && action->text() == text())
                current = action;
        // The menu opens at the face's left edge, 2 px below its bottom.
        ButtonKeys::popupAtChoice(m_menu, mapToGlobal(QPoint(0, height() + 2)), current);
    });
}

void MenuFaceButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that ButtonKeys does not use to open the menu get the ordinary button handling.
    if (!ButtonKeys::openOnKey(this, event))
        QAbstractButton::keyPressEvent(event);
}

bool MenuFaceButton::event(QEvent *event)
{
    // The keys that open the menu are the picker's while it has the focus, even where the page
    // gives Return to another action (the dialler's call).
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Up
                           || key->key() == Qt::Key_Down;
        // Only bare keys, or keys with Keypad or Alt, are claimed; accepting the override makes Qt
        // deliver the key as a key press instead of firing a shortcut.
        if (opens && !(key->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier))) {
            event->accept();
            return true;
        }
    }
    return QAbstractButton::event(event);
}

QSize MenuFaceButton::sizeHint() const
{
    const QFontMetrics metrics(m_look.font);
    // The height is always 44. With padding 16, text 60, spacing 6 and chevron 11, the width is
    // 32+60+6+11=109.
    return {m_look.padding * 2 + metrics.horizontalAdvance(text()) + m_look.spacing + m_look.chevronPixelSize, 44};
}

QRect MenuFaceButton::textRect() const
{
    const QRect inner = rect().adjusted(m_look.padding, 0, -m_look.padding, 0);
    const QFontMetrics metrics(m_look.font);
    // Measured advances of scripts drawn through fallback fonts run short: elide only against the
    // room there is.
    const int room = inner.width() - m_look.chevronPixelSize - m_look.spacing;
    // A chevron at the edge lets the text take all the room; otherwise the text's advance plus 2,
    // capped by the room.
    const int textWidth = m_look.chevronAtEdge ? room : std::min(metrics.horizontalAdvance(text()) + 2, room);
    return QRect(inner.left(), inner.top(), textWidth, inner.height());
}

PaintedTitle::Painted MenuFaceButton::paintedTitle() const
{
    const QRect room = textRect();
    const QString shown = QFontMetrics(m_look.font).elidedText(text(), Qt::ElideRight, room.width());
    return {text(), shown, QRectF(room), m_look.font, true};
}

void MenuFaceButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, m_look.fill);
    if (m_look.border.isValid()) {
        p.setPen(QPen(m_look.border, 1));
        p.drawPath(shape);
    }
    const QRect inner = rect().adjusted(m_look.padding, 0, -m_look.padding, 0);
    const int chevron = m_look.chevronPixelSize;
    p.setFont(m_look.font);
    p.setPen(m_look.textColor);
    const Painted title = paintedTitle();
    const QRect textRect = title.room.toRect();
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, title.shown);
    // QRect::right() is left+width-1, so +1 places the chevron flush: at the inner right edge, or
    // one spacing after the text.
    const int chevronX = m_look.chevronAtEdge ? inner.right() - chevron + 1 : textRect.right() + 1 + m_look.spacing;
    const QPixmap symbol = SymbolIcon::pixmap(QStringLiteral("chevron.down"), chevron, Theme::outline(),
                                              devicePixelRatioF());
    p.drawPixmap(QRect(chevronX, (height() - chevron) / 2, chevron, chevron), symbol);
    ButtonKeys::paintFocusRing(p, this, QRectF(rect()), 8);
}
