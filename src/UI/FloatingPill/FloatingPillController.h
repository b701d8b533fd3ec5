#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class AppState;
class PillContentView;
class QLabel;
class QTimer;

// The floating microphone pill at the bottom centre of the screen, and the short-lived label above
// it naming the mode just chosen. Both are floating panels that never take the keyboard focus.
// The session controller owns one for the life of the process and decides when the pill shows.
class FloatingPillController final : public QObject {
    Q_OBJECT
public:
    explicit FloatingPillController(QObject *parent = nullptr);
    ~FloatingPillController() override;

    // Builds and shows the pill once; later calls change nothing, not even the handler. The
    // state is not used.
    void show(AppState *appState, std::function<void()> onTap);
    // Shows the text above the pill and hides it 1.2 s after the last call.
    void showModeLabel(const QString &text);
    // Hides the pill's panel, or shows it and brings it to the front; nothing before show().
    void hideWindow();
    void raiseWindow();

    // The pill's panel once shown (never discarded): the application hides and shows it around
    // each dictation.
    QWidget *window() const { return m_window; }
    PillContentView *pillView() const;
    QWidget *labelWindow() const { return m_labelWindow; }
    QLabel *labelText() const;

    // How long the label stays after the last call.
    static constexpr int labelLifetimeMs = 1200;

private:
    void dismissLabel();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_pillView;
    std::function<void()> m_onTap;
    QPointer<QWidget> m_labelWindow;
    QPointer<QWidget> m_labelText;
    QTimer *m_labelDismiss;
};
