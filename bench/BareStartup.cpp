// The yardstick of the start-up benchmark: a bare Qt Widgets program with a window and a tray
// icon. It appends "first event-loop turn" to the file named by its argument once its event loop
// has run for the first time, and then idles until it is stopped.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString mark = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1180, 760);
    window.show();

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.drawEllipse(pixmap.rect().adjusted(4, 4, -4, -4));
    }
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();

    QTimer::singleShot(0, &app, [mark] {
        QFile file(mark);
        if (!mark.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write("first event-loop turn\n");
    });
    return app.exec();
}
