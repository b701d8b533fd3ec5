/*
 * Keeps a process-wide list of named asynchronous quit steps, each tied to an owner through a
 * QPointer, and forwards quit requests to an installed handler.
 */
#include "Utilities/QuitSteps.h"

#include <QCoreApplication>

#include <algorithm>

QuitSteps &QuitSteps::shared()
{
    static QuitSteps instance;
    return instance;
}

void QuitSteps::add(QObject *owner, QString name, Step step)
{
    m_entries.push_back(Entry{owner, std::move(name), std::move(step)});
}

void QuitSteps::remove(QObject *owner)
{
    // Besides the given owner's entries, this also prunes every entry whose owner has already been
    // destroyed.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [owner](const Entry &e) { return e.owner == owner || !e.owner; }),
                    m_entries.end());
}

std::vector<QuitSteps::Registered> QuitSteps::steps()
{
    std::vector<Registered> result;
    for (const Entry &entry : m_entries)
        if (entry.owner)
            result.push_back(Registered{entry.name, entry.step});
    return result;
}

void QuitSteps::requestQuit()
{
    if (m_quitHandler)
        m_quitHandler();
    else
        QCoreApplication::quit();
}

void QuitSteps::setQuitHandler(std::function<void()> handler)
{
    m_quitHandler = std::move(handler);
}
