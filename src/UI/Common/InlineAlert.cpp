/*
 * Gives each InlineAlert an accessibility interface with the alert-message role, named by its
 * question unless an accessible name is set. The first constructor call installs the factory that
 * builds these interfaces, and only that call does.
 */
#include "UI/Common/InlineAlert.h"

#include <QAccessibleWidget>

namespace {

class AlertInterface final : public QAccessibleWidget {
public:
    explicit AlertInterface(InlineAlert *alert) : QAccessibleWidget(alert, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        // An explicit accessible name wins; only an empty one falls back to the question.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const InlineAlert *>(widget())->question();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *alertFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("InlineAlert"))
        if (auto *alert = qobject_cast<InlineAlert *>(object))
            return new AlertInterface(alert);
    return nullptr;
}

} // namespace

InlineAlert::InlineAlert(const QString &question, QWidget *parent)
    : QWidget(parent)
    , m_question(question)
{
    // A function-local static runs its initializer once, so later alerts never install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(alertFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}
