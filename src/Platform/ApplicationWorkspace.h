#pragma once
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// A running application as the window system shows it.
struct RunningApplication {
    qint32 pid = 0;
    QString name; // may be empty when the application has no name
};
Q_DECLARE_METATYPE(RunningApplication)

// Which application the user works in: the one whose window is active now, and every
// activation as it happens.
class ApplicationWorkspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The application of the active window, when there is one and it names its process.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The name of a running application by process id; nullopt when no such process runs.
    virtual std::optional<QString> runningApplicationName(qint32 pid) = 0;

Q_SIGNALS:
    // Delivered on the main thread, for every activation (including of this program).
    void applicationActivated(const RunningApplication &application);
};
