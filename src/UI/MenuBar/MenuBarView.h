#pragma once
#include "Models/TranscriptionMode.h"
#include "UI/MenuBar/MenuBarActions.h"

#include <QWidget>

#include <optional>

class AppState;
class ChipButton;
class FooterButton;
class ModeCard;
class QLabel;
class TranslateCard;

// The content of the menu-bar panel: product name, plan and time left, the three mode cards, the
// meeting row and the footer rows. Everything it shows follows the application state while open.
class MenuBarView final : public QWidget {
    Q_OBJECT
public:
    MenuBarView(AppState &appState, MenuBarActions actions, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    std::optional<TranscriptionMode> hoveringMode() const { return m_hoveringMode; }

    QLabel *quotaLabel() const { return m_quota; }
    QLabel *planBadge() const { return m_badge; }
    ChipButton *upgradeButton() const { return m_upgrade; }
    ModeCard *polishCard() const { return m_polish; }
    ModeCard *directCard() const { return m_direct; }
    TranslateCard *translateCard() const { return m_translate; }
    FooterButton *meetingRow() const { return m_meeting; }
    FooterButton *privacyRow() const { return m_privacy; }
    FooterButton *noiseRow() const { return m_noise; }
    FooterButton *settingsRow() const { return m_settings; }

Q_SIGNALS:
    // A row or button is about to bring up the main window or a web page: the panel gives way.
    void openingAnotherWindow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildCards();
    QWidget *buildFooter();
    void setHoveringMode(std::optional<TranscriptionMode> mode);
    // Brings the main window forward and asks it for a page (by its notification).
    void showMainWindowPage(const QString &notification);
    void refreshHeader();
    void refreshCards();
    void refreshNoiseRow();

    AppState &m_appState;
    MenuBarActions m_actions;
    std::optional<TranscriptionMode> m_hoveringMode;
    bool m_shownOnce = false;

    QLabel *m_quota = nullptr;
    QLabel *m_badge = nullptr;
    ChipButton *m_upgrade = nullptr;
    ModeCard *m_polish = nullptr;
    ModeCard *m_direct = nullptr;
    TranslateCard *m_translate = nullptr;
    FooterButton *m_meeting = nullptr;
    FooterButton *m_privacy = nullptr;
    FooterButton *m_noise = nullptr;
    FooterButton *m_settings = nullptr;
};
