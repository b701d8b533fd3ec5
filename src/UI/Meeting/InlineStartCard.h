#pragma once
#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

class MeetingStartModel;
class PanelButton;
class QMenu;
class QVariantAnimation;

// The round start button: a waveform on a green circle, a spinner while a start runs.
class StartButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit StartButton(QWidget *parent = nullptr);
    void setStarting(bool starting);
    bool isStarting() const { return m_starting; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_starting = false;
    qreal m_scale = 1.0;
    qreal m_spin = 0;
    QVariantAnimation *m_scaleAnimation;
    QVariantAnimation *m_spinner;
};

// The mode-switch notice: one line of text that paints itself scaled about its centre and faded.
// It draws the text with its own painter rather than through a graphics effect, which can leave
// the band empty inside the card's shadow effect.
class SwitchNotice final : public QLabel {
    Q_OBJECT
public:
    explicit SwitchNotice(QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }
    qreal opacity() const { return m_opacity; }
    void setScaleAndOpacity(qreal scale, qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_scale = 1;
    qreal m_opacity = 1;
};

// The centre of the meeting home screen: what a meeting offers, the target-language menu, the
// start button and the translation-mode picker with its switch notice. It renders the page's
// MeetingStartModel and forwards clicks to it; it holds no state of its own.
class InlineStartCard final : public QWidget {
    Q_OBJECT
public:
    explicit InlineStartCard(MeetingStartModel *model, QWidget *parent = nullptr);

    // The parts tests look at and click.
    QAbstractButton *languageButton() const { return m_languageButton; }
    QLabel *languageName() const { return m_languageName; }
    QMenu *languageMenu() const { return m_menu; }
    StartButton *startButton() const { return m_start; }
    QAbstractButton *fastSegment() const;
    QAbstractButton *polishSegment() const;
    SwitchNotice *switchToast() const { return m_toast; }
    static constexpr int toastMilliseconds = 200;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildFeatures();
    QWidget *buildLanguagePicker();
    QWidget *buildEnginePicker();
    PanelButton *modeOption(const QString &title, const QString &subtitle, bool fast);
    void refreshLanguage();
    void refreshMode();
    void refreshStarting();
    void refreshToast();

    QPointer<MeetingStartModel> m_model;
    QAbstractButton *m_languageButton = nullptr;
    QLabel *m_languageName = nullptr;
    QMenu *m_menu = nullptr;
    StartButton *m_start = nullptr;
    PanelButton *m_fast = nullptr;
    PanelButton *m_polish = nullptr;
    SwitchNotice *m_toast = nullptr;
    class QVariantAnimation *m_toastAnimation = nullptr;
    qreal m_toastProgress = 0;
};
