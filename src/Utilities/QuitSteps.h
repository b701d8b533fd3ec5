#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <vector>

// The one way to quit the application, and the "before quit" steps live views register (a
// translated call hangs up). A quit control calls requestQuit(); the application's quit routine,
// installed at start, runs the steps together with its own and then quits.
//
//   QuitSteps::shared().add(this, QStringLiteral("translated call"), [this] { return hangUp(); });
//   ... the step goes away with `this`.
class QuitSteps final {
public:
    using Step = std::function<QCoro::Task<>()>;

    static QuitSteps &shared();

    // Registers `step` for as long as `owner` lives.
    void add(QObject *owner, QString name, Step step);
    void remove(QObject *owner);

    struct Registered {
        QString name;
        Step step;
    };
    // The steps whose owners still live, in registration order.
    std::vector<Registered> steps();

    // Quits through the installed routine (QCoreApplication::quit when none is installed).
    void requestQuit();
    void setQuitHandler(std::function<void()> handler);

private:
    struct Entry {
        QPointer<QObject> owner;
        QString name;
        Step step;
    };
    std::vector<Entry> m_entries;
    std::function<void()> m_quitHandler;
};
