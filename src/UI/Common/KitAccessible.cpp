#include "UI/Common/KitAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

const char *const rolePropertyName = "kitAccessibleRole";
const char *const showsValuePropertyName = "kitAccessibleShowsValue";
const char *const paintedTextPropertyName = "kitAccessiblePaintedText";

bool readsAsChecked(QAccessible::Role role)
{
    return role == QAccessible::CheckBox || role == QAccessible::RadioButton;
}

// A button whose words sit in child labels: those words, in reading order, are its name.
QString childLabelsText(const QWidget *widget)
{
    QStringList words;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->isHidden() || label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        words << label->text().simplified();
    }
    return words.join(QStringLiteral(", "));
}

class ButtonInterface final : public QAccessibleWidget {
public:
    explicit ButtonInterface(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override { return KitAccessible::role(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractButton *b = button();
        // Some buttons keep their selection outside the checked state (a "selected" property).
        const QVariant selected = b->property("selected");
        const bool marked = selected.isValid() ? selected.toBool() : b->isChecked();
        const bool markable = selected.isValid() || b->isCheckable();
        if (readsAsChecked(role())) {
            state.checkable = true;
            state.checked = marked;
        } else if (markable) {
            state.selectable = true;
            state.selected = marked;
        }
        state.pressed = b->isDown();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && !text.isEmpty() && button()->property(showsValuePropertyName).toBool()) {
            QString value = button()->text();
            value.remove(QLatin1Char('&'));
            return value.isEmpty() ? text : text + QStringLiteral(", ") + value;
        }
        if (!text.isEmpty())
            return text;
        if (t == QAccessible::Name) {
            text = button()->text();
            text.remove(QLatin1Char('&'));
            if (text.isEmpty())
                text = childLabelsText(button());
        } else if (t == QAccessible::Description) {
            text = button()->toolTip();
        }
        return text;
    }

    QStringList actionNames() const override
    {
        if (!button()->isEnabled())
            return QAccessibleWidget::actionNames();
        QStringList names{pressAction()};
        if (role() == QAccessible::CheckBox)
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() || actionName == toggleAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction() || actionName == toggleAction())
            return {QStringLiteral("Space"), QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// The date and time fields: the platform's spin box interface reads a "value" property these
// fields lack, so a screen reader heard 0. They report the date or time they show instead, and
// step it with the increase and decrease actions as the arrow keys do.
class DateTimeInterface final : public QAccessibleWidget {
public:
    explicit DateTimeInterface(QDateTimeEdit *edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == increaseAction())
            edit()->stepUp();
        else if (actionName == decreaseAction())
            edit()->stepDown();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    QDateTimeEdit *edit() const { return static_cast<QDateTimeEdit *>(widget()); }
};

// A painted text (a chat message): its whole text is its name, and the text interface gives its
// characters and a selection, so that a screen reader can read and select within a long one. The
// selection is the reader's own (the widget paints none), kept here for as long as the widget lives.
class PaintedTextInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PaintedTextInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return all();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.readOnly = true;
        return state;
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const auto [start, end] = clamped();
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && start != end) {
            *startOffset = start;
            *endOffset = end;
        }
    }
    int selectionCount() const override
    {
        const auto [start, end] = clamped();
        return start != end ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override { select(startOffset, endOffset); }
    void removeSelection(int) override { select(m_cursor, m_cursor); }
    void setSelection(int, int startOffset, int endOffset) override { select(startOffset, endOffset); }
    int cursorPosition() const override { return std::min(m_cursor, characterCount()); }
    void setCursorPosition(int position) override { select(position, position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString text = all();
        const int start = std::clamp(startOffset, 0, int(text.size()));
        const int end = std::clamp(endOffset < 0 ? int(text.size()) : endOffset, start, int(text.size()));
        return text.mid(start, end - start);
    }
    int characterCount() const override { return int(all().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString all() const { return widget()->property(paintedTextPropertyName).toString(); }
    std::pair<int, int> clamped() const
    {
        const int count = characterCount();
        const int a = std::clamp(m_anchor, 0, count);
        const int b = std::clamp(m_cursor, 0, count);
        return {std::min(a, b), std::max(a, b)};
    }
    void select(int start, int end)
    {
        const int count = characterCount();
        m_anchor = std::clamp(start, 0, count);
        m_cursor = std::clamp(end, 0, count);
    }

    int m_anchor = 0;
    int m_cursor = 0;
};

bool isPlatformButton(QObject *object)
{
    return qobject_cast<QPushButton *>(object) || qobject_cast<QCheckBox *>(object)
        || qobject_cast<QRadioButton *>(object) || qobject_cast<QToolButton *>(object);
}

QAccessibleInterface *buttonFactory(const QString &className, QObject *object)
{
    // Asked once per class of the object's chain, most derived first: answer for that one only,
    // so that a class with an interface of its own further down still gets the first word.
    if (auto *edit = qobject_cast<QDateTimeEdit *>(object); edit && className == QLatin1String(object->metaObject()->className()))
        return new DateTimeInterface(edit);
    if (object && object->isWidgetType() && object->property(paintedTextPropertyName).isValid()
        && className == QLatin1String(object->metaObject()->className()))
        return new PaintedTextInterface(static_cast<QWidget *>(object));
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button || isPlatformButton(object) || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new ButtonInterface(button);
}

} // namespace

void KitAccessible::install()
{
    // The widgets' own factory, which the application installs after its startup routines ran, is
    // asked before factories installed earlier; for a button class without a meta-object of its
    // own it would answer for "QAbstractButton" with the platform's interface, whose toggle skips
    // the click. Each call puts this factory back in front (a list of a handful of entries).
    QAccessible::removeFactory(buttonFactory);
    QAccessible::installFactory(buttonFactory);
}

namespace {
// Installed as soon as the application exists; moved to the front on the first turn of its event
// loop, or earlier when a button of ours is built.
void installAtStartup()
{
    KitAccessible::install();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { KitAccessible::install(); }, Qt::QueuedConnection);
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installAtStartup)

void KitAccessible::setRole(QWidget *widget, QAccessible::Role role)
{
    install();
    widget->setProperty(rolePropertyName, static_cast<int>(role));
}

void KitAccessible::setShowsValue(QWidget *widget)
{
    install();
    widget->setProperty(showsValuePropertyName, true);
}

void KitAccessible::setPaintedText(QWidget *widget, const QString &text)
{
    install();
    const QVariant before = widget->property(paintedTextPropertyName);
    widget->setProperty(paintedTextPropertyName, text);
    if (before.isValid() && before.toString() != text && QAccessible::isActive()) {
        QAccessibleEvent changed(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QAccessible::Role KitAccessible::role(const QWidget *widget)
{
    const QVariant set = widget->property(rolePropertyName);
    if (set.isValid())
        return static_cast<QAccessible::Role>(set.toInt());
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (button && button->isCheckable() && button->autoExclusive())
        return QAccessible::RadioButton;
    if (button && button->isCheckable())
        return QAccessible::CheckBox;
    return QAccessible::Button;
}
