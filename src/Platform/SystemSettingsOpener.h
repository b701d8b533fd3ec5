#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Opens the desktop's sound settings at the input devices, for a user whose microphone test heard
// nothing. The first of a few well-known settings programs that is installed is started detached,
// always with fixed arguments; when none is installed one log line says so. Tests install a
// recording opener so that nothing is launched.
class SystemSettingsOpener {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command &) const = default;
    };

    virtual ~SystemSettingsOpener() = default;
    virtual void openSoundInput() = 0;

    // The programs tried, in order.
    static const QList<Command> &soundInputCandidates();
    // The first candidate that `findExecutable` locates, with its full path as the program.
    static std::optional<Command> soundInputCommand(const std::function<QString(const QString &)> &findExecutable);

    static SystemSettingsOpener &shared();
    // Replaces the shared opener (not owned); nullptr restores the desktop's.
    static void setShared(SystemSettingsOpener *opener);
};
