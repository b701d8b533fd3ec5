#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class AppState;
class QLabel;
class QPushButton;
class SessionController;

// The main window's content, reduced to what the application shell relies on until the full
// window with its sidebar and pages exists: the page the window shows (switched by the open-page
// notifications), the payment banner, the quota-exhausted sheet and the prompt that top-ups need
// Pro, each with the close control that clears its request in AppState.
class MainAppView final : public QWidget {
    Q_OBJECT
public:
    enum class Page { voiceInput, settings, meeting };

    MainAppView(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
    ~MainAppView() override;

    Page currentPage() const { return m_page; }
    void setCurrentPage(Page page);

    QWidget *paymentBanner() const { return m_banner; }
    QLabel *paymentBannerText() const { return m_bannerText; }
    QWidget *quotaExhaustedSheet() const { return m_sheet; }
    QWidget *proUpgradePrompt() const { return m_proPrompt; }

private:
    void showPaymentMessage();
    void showQuotaSheet();
    void showProPrompt();

    AppState &m_appState;
    SessionController &m_sessionController;
    Page m_page = Page::voiceInput;
    QLabel *m_pageTitle;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QWidget *m_sheet;
    QLabel *m_sheetText;
    QWidget *m_proPrompt;
};
