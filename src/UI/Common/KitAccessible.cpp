#include "UI/Common/KitAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

const char *const rolePropertyName = "kitAccessibleRole";
const char *const showsValuePropertyName = "kitAccessibleShowsValue";
const char *const paintedTextPropertyName = "kitAccessiblePaintedText";
const char *const expandedPropertyName = "kitAccessibleExpanded";
const char *const levelPropertyName = "kitAccessibleLevel";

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
        if (const QVariant expanded = b->property(expandedPropertyName); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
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

// A picker of ours built on a combo box. The platform's interface names a combo box by the value it
// shows alone, so a screen reader never said what it picks: this one names it by its subject and
// its value ("Country code, +86"), as the painted pickers do, and otherwise behaves as the
// platform's: the pop-up list is its child, and its press opens or closes that list.
class ComboBoxInterface final : public QAccessibleWidget {
public:
    explicit ComboBoxInterface(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shownValue();
        if (t == QAccessible::Name) {
            const QString subject = combo()->accessibleName();
            const QString value = shownValue();
            if (subject.isEmpty())
                return value;
            return value.isEmpty() ? subject : subject + QStringLiteral(", ") + value;
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return (list() ? 1 : 0) + (combo()->isEditable() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        QAbstractItemView *view = list();
        if (view && index == 0)
            return QAccessible::queryAccessibleInterface(view);
        if (combo()->isEditable() && index == (view ? 1 : 0))
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *mine = this->child(i);
            if (mine && mine->object() == child->object())
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return QAccessibleWidget::doAction(actionName);
        QAbstractItemView *view = list();
        if (view && view->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    QString shownValue() const { return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText(); }
    // The pop-up list once it has been made (asking the combo box for its view would make it).
    QAbstractItemView *list() const { return combo()->findChild<QAbstractItemView *>(); }
};

class LevelInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit LevelInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(percent()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int percent() const { return widget()->property(levelPropertyName).toInt(); }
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
    if (object && object->isWidgetType() && object->property(levelPropertyName).isValid()
        && className == QLatin1String(object->metaObject()->className()))
        return new LevelInterface(static_cast<QWidget *>(object));
    if (auto *combo = qobject_cast<QComboBox *>(object); combo && combo->property(showsValuePropertyName).toBool()
                                                          && className == QLatin1String(object->metaObject()->className()))
        return new ComboBoxInterface(combo);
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
    const bool already = widget->property(showsValuePropertyName).toBool();
    widget->setProperty(showsValuePropertyName, true);
    auto *combo = qobject_cast<QComboBox *>(widget);
    if (!combo || already)
        return;
    // While a reader listens, building the combo box (its items, its name) already made the
    // platform's interface: drop it, so that the next question gets this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(combo); made && !dynamic_cast<ComboBoxInterface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // The name holds the value: a new value is a new name to a reader that keeps names it read.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] {
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent changed(combo, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    });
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

void KitAccessible::setLevel(QWidget *widget, int percent)
{
    install();
    widget->setProperty(levelPropertyName, std::clamp(percent, 0, 100));
}

void KitAccessible::setExpanded(QWidget *widget, bool expanded)
{
    install();
    const QVariant before = widget->property(expandedPropertyName);
    widget->setProperty(expandedPropertyName, expanded);
    if (before.isValid() && before.toBool() != expanded && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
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
