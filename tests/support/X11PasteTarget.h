#pragma once
// A paste target in another process, for tests on the real X11 path: the test program starts
// itself again with TALWEN_X11_PASTE_TARGET set, and that second process shows a focused line edit
// with a clipboard of its own (several formats) instead of running tests. The two talk over the
// child's standard input and output, one line each, values in base64:
//   "ready"                   the line edit has the keyboard focus
//   "text <b64>"              the line edit's text changed
//   "format <name> <b64>"     one format of the clipboard, then "end" (answer to "report")
//   "copied"                  the target put a text on the clipboard (answer to "copy <b64>")
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace testing_support {

inline const char *const pasteTargetEnv = "TALWEN_X11_PASTE_TARGET";
inline const QString pasteTargetCustomFormat = QStringLiteral("application/x-talwen-paste-test");

inline bool onX11()
{
    return qEnvironmentVariableIsSet("DISPLAY") && QGuiApplication::platformName() == QStringLiteral("xcb");
}

class PasteTarget {
public:
    PasteTarget()
    {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("held before ✓"));
        data->setHtml(QStringLiteral("<i>held before</i>"));
        data->setData(pasteTargetCustomFormat, QByteArray("\x00\x01raw", 5));
        QGuiApplication::clipboard()->setMimeData(data);

        edit.setWindowTitle(QStringLiteral("paste target"));
        edit.resize(400, 40);
        QObject::connect(&edit, &QLineEdit::textChanged, [](const QString &text) { say("text " + text.toUtf8().toBase64()); });
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        waitForFocus.setInterval(20);
        QObject::connect(&waitForFocus, &QTimer::timeout, [this] {
            if (edit.isActiveWindow() && edit.hasFocus()) {
                waitForFocus.stop();
                say("ready");
            }
        });
        waitForFocus.start();
        QObject::connect(&commands, &QSocketNotifier::activated, [this] { readCommands(); });
    }

    void run() { loop.exec(); }

private:
    static void say(const QByteArray &line)
    {
        std::fputs((line + '\n').constData(), stdout);
        std::fflush(stdout);
    }

    void readCommands()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            commands.setEnabled(false);
            loop.quit();
            return;
        }
        pending.append(buffer, n);
        while (pending.contains('\n')) {
            const QByteArray command = pending.left(pending.indexOf('\n'));
            pending.remove(0, command.size() + 1);
            if (command == "report") {
                if (const QMimeData *data = QGuiApplication::clipboard()->mimeData()) {
                    for (const QString &format : data->formats())
                        say("format " + format.toUtf8() + ' ' + data->data(format).toBase64());
                }
                say("end");
            } else if (command.startsWith("copy ")) {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(QByteArray::fromBase64(command.mid(5))));
                say("copied");
            }
        }
    }

    QLineEdit edit;
    QTimer waitForFocus;
    QSocketNotifier commands{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray pending;
    QEventLoop loop;
};

// Register once per test program: in the second process it serves the target and exits.
class PasteTargetEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(pasteTargetEnv) || !onX11())
            return;
        {
            PasteTarget target;
            target.run();
        }
        std::exit(0);
    }
};

class PasteTargetProcess {
public:
    // `filter` selects some test of this program, or no environment is set up in the child.
    explicit PasteTargetProcess(const QString &filter)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(pasteTargetEnv), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            buffer.append(process.readAllStandardOutput());
            while (buffer.contains('\n')) {
                const QByteArray line = buffer.left(buffer.indexOf('\n'));
                buffer.remove(0, line.size() + 1);
                lines.append(line);
                if (line.startsWith("text "))
                    text = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
            }
        });
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    }
    ~PasteTargetProcess()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    bool saw(const QByteArray &line) const { return lines.contains(line); }

    // Asks the target to put `text` on the clipboard; it answers "copied".
    void copy(const QString &text)
    {
        lines.clear();
        process.write("copy " + text.toUtf8().toBase64() + '\n');
    }

    // The clipboard as the target reads it, format → bytes.
    QMap<QString, QByteArray> clipboard()
    {
        lines.clear();
        process.write("report\n");
        QMap<QString, QByteArray> formats;
        if (!waitUntil([this] { return saw("end"); }, std::chrono::seconds(5)))
            return formats;
        for (const QByteArray &line : std::as_const(lines)) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "format")
                formats.insert(QString::fromUtf8(parts[1]), QByteArray::fromBase64(parts[2]));
        }
        return formats;
    }

    // The clipboard as the target reads it once it holds `expected` in each of `formats`. The
    // target learns of a new owner through an X event that may come after its next command, and
    // lists the formats of the owner before until then: its report is asked again until it
    // matches or `timeout` passes. One report at a time: a report asked from inside the wait for
    // another would take that one's lines for its own.
    QMap<QString, QByteArray> clipboardOnceItHolds(const QMap<QString, QByteArray> &expected, const QStringList &formats,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        QDeadlineTimer deadline(timeout);
        for (;;) {
            const QMap<QString, QByteArray> read = clipboard();
            bool holds = true;
            for (const QString &format : formats)
                holds = holds && read.value(format) == expected.value(format);
            if (holds || deadline.hasExpired())
                return read;
            QTest::qWait(20);
        }
    }

    QProcess process;
    QByteArray buffer;
    QList<QByteArray> lines;
    QString text;
};

} // namespace testing_support
