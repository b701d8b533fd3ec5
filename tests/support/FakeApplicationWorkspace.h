#pragma once
#include "Platform/ApplicationWorkspace.h"

#include <QHash>

// Running applications and the active one as the test sets them; `activate` plays the window
// manager reporting an activation.
class FakeApplicationWorkspace final : public ApplicationWorkspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    std::optional<QString> runningApplicationName(qint32 pid) override
    {
        if (!running.contains(pid))
            return std::nullopt;
        return running.value(pid);
    }

    void activate(qint32 pid, const QString &name)
    {
        running.insert(pid, name);
        frontmost = RunningApplication{pid, name};
        Q_EMIT applicationActivated(*frontmost);
    }

    std::optional<RunningApplication> frontmost;
    QHash<qint32, QString> running;
};
