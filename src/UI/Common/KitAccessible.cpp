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

namespace {

const char *const rolePropertyName = "kitAccessibleRole";
const char *const showsValuePropertyName = "kitAccessibleShowsValue";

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
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button || isPlatformButton(object) || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new ButtonInterface(button);
}

} // namespace

void KitAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {
// Installed as soon as the application exists, before any button is asked for its interface.
void installAtStartup()
{
    KitAccessible::install();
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
