/*
 * Builds the chat's input row: a growing plain-text field in a painted rounded box, beside a round
 * send button. An event filter turns keys into actions. Return alone emits submitted, Shift+Return
 * inserts a line break, and Ctrl+Return clicks send only while it is enabled. The send button
 * starts disabled until setCanSend enables it. Edits emit textEdited, while setText suppresses
 * that signal through m_settingText so text set in code does not echo back.
 */
#include "UI/Main/Pages/Chat/ChatComposer.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace {

// The rounded field behind the editor.
class FieldBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px outline on pixel centres, so the edges are not
        // clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        painter.fillPath(shape, Theme::surfaceContainer());
        painter.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.5), 1));
        painter.drawPath(shape);
    }
};

// Keypad Enter counts the same as the main Return key.
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

ChatSendButton::ChatSendButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so clicking the button leaves keyboard focus in the field.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Send"));
}

void ChatSendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // When disabled, the button shows the same fill at 40% opacity.
    painter.setBrush(isEnabled() ? Theme::secondaryContainer() : Theme::withAlpha(Theme::secondaryContainer(), 0.4));
    painter.drawEllipse(QRectF(rect()));
    const int size = 15;
    const QPixmap arrow = SymbolIcon::pixmap(QStringLiteral("arrow.up"), size, Qt::white, devicePixelRatioF());
    // Centres the 15 px arrow: in a 36 px button the offset is (36 - 15) / 2 = 10 by integer
    // division.
    painter.drawPixmap((width() - size) / 2, (height() - size) / 2, arrow);
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), height() / 2.0);
}

void ChatSendButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that ButtonKeys::pressOnReturn does not take as a press get the base button's handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

ChatComposer::ChatComposer(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);

    auto *box = new FieldBox(this);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 8, 12, 8);
    m_field = new GrowingTextEdit(1, kMaximumLines, box);
    m_field->setFont(Theme::bodyMd());
    m_field->setPlaceholderText(L("Type your task or reply…"));
    m_field->setAccessibleName(m_field->placeholderText());
    // Both backgrounds stay unfilled so the FieldBox's rounded fill shows through behind the text.
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    Theme::setTextColor(m_field, Theme::onSurface());
    // The filter sees Return presses before the editor, which would otherwise insert a newline
    // itself.
    m_field->installEventFilter(this);
    boxLayout->addWidget(m_field);
    row->addWidget(box, 1, Qt::AlignVCenter);

    m_send = new ChatSendButton(this);
    m_send->setEnabled(false);
    row->addWidget(m_send, 0, Qt::AlignVCenter);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // Only changes not made by setText are reported as edits.
        if (!m_settingText)
            Q_EMIT textEdited(text());
    });
    connect(m_send, &QAbstractButton::clicked, this, &ChatComposer::sendClicked);
    // Ctrl+Return anywhere in the composer; inside the field it arrives as a key press below.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut fires while focus is anywhere inside the composer, including on the send
    // button.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_send->isEnabled())
            m_send->click();
    });
}

QString ChatComposer::text() const { return m_field->toPlainText(); }

void ChatComposer::setText(const QString &text)
{
    // Equal text returns early, leaving the cursor where it is.
    if (text == this->text())
        return;
    m_settingText = true;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    m_settingText = false;
}

void ChatComposer::setCanSend(bool canSend)
{
    m_send->setEnabled(canSend);
    // Repaints so the fill's opacity follows the new state.
    m_send->update();
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isReturn(key->key())) {
            // The keypad modifier is masked out so keypad Enter with Shift or Ctrl matches the
            // same cases as Return.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (modifiers == Qt::ShiftModifier) {
                m_field->insertPlainText(QStringLiteral("\n"));
            } else if (modifiers == Qt::ControlModifier) {
                if (m_send->isEnabled())
                    m_send->click();
            } else if (modifiers == Qt::NoModifier) {
                Q_EMIT submitted();
            }
            // Every Return is consumed, even with other modifiers such as Alt, so the editor never
            // adds a line break on its own.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatComposer::paintEvent(QPaintEvent *)
{
    // The composer closes the panel: its lower corners follow the panel's rounded frame.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    // The rounded shape extends kPanelCornerRadius above the widget, so its top corners fall
    // outside. Intersecting it with the widget's rect leaves square top corners and rounded bottom
    // ones.
    rounded.addRoundedRect(QRectF(rect()).adjusted(0, -kPanelCornerRadius, 0, 0), kPanelCornerRadius, kPanelCornerRadius);
    QPainterPath band;
    band.addRect(QRectF(rect()));
    painter.fillPath(rounded.intersected(band), Theme::surfaceContainerLow());
}
