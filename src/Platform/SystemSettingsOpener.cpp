/*
 * The desktop opener finds the first installed candidate through QStandardPaths and starts it
 * detached. shared() returns the opener given to setShared, or else that desktop opener.
 * soundInputCommand takes the lookup function as a parameter, so any lookup can be passed in place
 * of the real path search.
 */
#include "Platform/SystemSettingsOpener.h"

#include "Utilities/DebugLog.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

class DesktopSettingsOpener final : public SystemSettingsOpener {
public:
    void openSoundInput() override
    {
        const std::optional<Command> command =
            soundInputCommand([](const QString &name) { return QStandardPaths::findExecutable(name); });
        if (!command) {
            vlog(QStringLiteral("SystemSettings: no sound settings program found"));
            return;
        }
        // Detached: the settings window lives on its own, and closing it never concerns us.
        if (!QProcess::startDetached(command->program, command->arguments))
            vlog(QStringLiteral("SystemSettings: the sound settings program did not start"));
    }
};

SystemSettingsOpener *&installed()
{
    static SystemSettingsOpener *opener = nullptr;
    return opener;
}

} // namespace

const QList<SystemSettingsOpener::Command> &SystemSettingsOpener::soundInputCandidates()
{
    // The order is the priority: when several programs are installed, the one listed earliest is
    // started.
    static const QList<Command> candidates = {
        {QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}},
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
    };
    return candidates;
}

std::optional<SystemSettingsOpener::Command>
SystemSettingsOpener::soundInputCommand(const std::function<QString(const QString &)> &findExecutable)
{
    for (const Command &candidate : soundInputCandidates()) {
        // An empty path means not found. A found path replaces the bare program name, and the
        // arguments stay as listed.
        const QString path = findExecutable(candidate.program);
        if (!path.isEmpty())
            return Command{path, candidate.arguments};
    }
    return std::nullopt;
}

SystemSettingsOpener &SystemSettingsOpener::shared()
{
    static DesktopSettingsOpener desktop;
    // The pointer is read on every call, so setShared(nullptr) brings back the desktop opener at
    // once.
    return installed() ? *installed() : desktop;
}

void SystemSettingsOpener::setShared(SystemSettingsOpener *opener)
{
    installed() = opener;
}
