#pragma once
#include "Platform/LaunchAtLogin.h"

#include <QString>

// Launch at login on a freedesktop desktop: the file "talwen.desktop" in the user's autostart
// folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). Enabling writes it atomically
// with the running program's absolute path as its Exec line; disabling removes that one file and
// nothing else. Something other than a regular file at that path (a FIFO, a folder, a link to a
// device) is neither written over nor removed, and counts as not enabled.
class XdgAutostartEntry final : public LaunchAtLogin {
public:
    static inline const QString fileName = QStringLiteral("talwen.desktop");

    // Empty arguments: the folder from the environment at each call, the running program's path.
    explicit XdgAutostartEntry(QString autostartDir = {}, QString programPath = {});

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    QString filePath() const;
    // The entry's text for a program path.
    static QByteArray entryText(const QString &programPath);
    // One argument of an Exec line: quoted and escaped as the freedesktop Desktop Entry format requires
    // (quoting, "%%" for a percent sign, then the escapes of a string value).
    static QString execArgument(const QString &argument);

private:
    QString autostartDir() const;
    QString programPath() const;

    QString m_dir;
    QString m_program;
};
