#include "UI/Main/Pages/Chat/EditableField.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Blanks and line breaks at both ends; what is inside stays as typed.
QString trimmedDraft(const QString &text) { return text.trimmed(); }

} // namespace

EditableField::EditableField(const QString &text, const QString &placeholder, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new GrowingTextEdit(1, kMaximumLines, this);
    m_editor->setPlaceholderText(placeholder);
    m_editor->setAutoFillBackground(false);
    m_editor->viewport()->setAutoFillBackground(false);
    Theme::setTextColor(m_editor, Theme::onSurface());
    m_editor->setPlainText(text);
    m_editor->installEventFilter(this);
    layout->addWidget(m_editor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocused(false);
}

// The editor goes with the field; its last focus change is not an edit to report.
EditableField::~EditableField() { m_editor->removeEventFilter(this); }

QString EditableField::draft() const { return m_editor->toPlainText(); }

void EditableField::setText(const QString &text)
{
    m_text = text;
    if (!m_focused && m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
}

void EditableField::setFocused(bool focused)
{
    m_focused = focused;
    m_editor->setFont(Theme::font(13, focused ? QFont::Normal : QFont::DemiBold));
    layout()->setContentsMargins(focused ? QMargins(6, 4, 6, 4) : QMargins());
    update();
}

bool EditableField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!m_focused)
            setFocused(true);
        break;
    case QEvent::FocusOut: {
        // The editor's own context menu borrows the focus; the user has not left the field.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        if (!m_focused)
            break;
        setFocused(false);
        const QString value = trimmedDraft(draft());
        // The field shows the owner's value again; the owner's answer to the commit follows.
        Q_EMIT committed(value);
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            m_editor->clearFocus();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void EditableField::paintEvent(QPaintEvent *)
{
    if (!m_focused)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, Theme::surfaceContainer());
    painter.setPen(QPen(Theme::withAlpha(Theme::secondaryContainer(), 0.5), 1));
    painter.drawPath(shape);
}
