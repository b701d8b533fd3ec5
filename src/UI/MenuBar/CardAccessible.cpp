/*
 * Installs an accessibility factory that gives each CardFrame an interface with the RadioButton
 * role. The interface is checkable, reports checked from the card's selection, and offers a press
 * action that clicks the card while it is enabled. install registers the factory through a
 * function-local static, so repeated calls add nothing.
 */
#include "UI/MenuBar/CardAccessible.h"

#include "UI/MenuBar/CardFrame.h"

#include <QAccessibleWidget>

namespace {

class CardInterface final : public QAccessibleWidget {
public:
    explicit CardInterface(CardFrame *card)
        : QAccessibleWidget(card, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        // The base widget state is kept, and only the checkable and checked flags are added on
        // top.
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = card()->isSelected();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // Press is offered only while the card is enabled, and it is listed ahead of the base
        // widget's actions.
        if (card()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction()) {
            // The enabled check is repeated here because a client can ask for the action by name
            // even when it was not listed.
            if (card()->isEnabled())
                card()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction())
            return {QStringLiteral("Space"), QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    CardFrame *card() const { return static_cast<CardFrame *>(widget()); }
};

QAccessibleInterface *cardFactory(const QString &className, QObject *object)
{
    // Only an object whose class name is exactly "CardFrame" gets this interface; anything else
    // gets null, so Qt looks for an interface elsewhere.
    if (className == QLatin1String("CardFrame") && object && object->isWidgetType())
        return new CardInterface(static_cast<CardFrame *>(object));
    return nullptr;
}

} // namespace

void CardAccessible::install()
{
    // A static local is set up only once, even when calls come from several threads, so the
    // factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
