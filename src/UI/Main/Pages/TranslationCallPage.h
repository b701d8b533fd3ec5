#pragma once
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class AppState;
class CallButton;
class CaptionBubble;
class CountryCodeField;
class ErrorLine;
class LanguageField;
class LanguageTag;
class LazyListView;
class PhoneNumberField;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SessionController;
class TopAppBar;

// The main window's page for translated calls: the dialler, the ringing view, the live call with
// both parties' captions, and the end of the call. It renders its model and forwards clicks; the
// model places and ends the call. The page's texts are its own fixed English and Chinese texts.
class TranslationCallPage final : public QWidget {
    Q_OBJECT
public:
    // The page reads nothing of the shared state or the voice-typing controller.
    TranslationCallPage(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
    // A page over a model of the caller's (tests, snapshots); the page takes it over.
    explicit TranslationCallPage(TranslationCallModel *model, QWidget *parent = nullptr);
    // Hangs up a call still under way.
    ~TranslationCallPage() override;

    TranslationCallModel *model() const { return m_model; }

    TopAppBar *topAppBar() const { return m_topBar; }
    QWidget *currentView() const;
    QWidget *dialerView() const { return m_dialer; }
    QWidget *ringingView() const { return m_ringing; }
    QWidget *activeView() const { return m_active; }
    QWidget *endedView() const { return m_ended; }
    CallButton *callButton() const { return m_callButton; }
    PhoneNumberField *phoneField() const { return m_phoneField; }
    CountryCodeField *countryField() const { return m_countryField; }
    LanguageField *myLanguageField() const { return m_myLanguage; }
    LanguageField *theirLanguageField() const { return m_theirLanguage; }
    QLabel *languageWarning() const { return m_languageWarning; }
    ErrorLine *dialErrorLine() const { return m_dialErrorLine; }
    ErrorLine *endedErrorLine() const { return m_endedErrorLine; }
    QLabel *ringingNumber() const { return m_ringingNumber; }
    QLabel *ringingStatus() const { return m_ringingStatus; }
    QLabel *activeNumber() const { return m_activeNumber; }
    QLabel *statusLine() const { return m_statusLine; }
    QLabel *captionPlaceholder() const { return m_captionPlaceholder; }
    QScrollArea *captionScroll() const;
    LazyListView *captionList() const { return m_captionScroll; }
    // The caption rows built now (those near the visible part), in list order.
    QList<CaptionBubble *> captionBubbles() const;
    QList<LanguageTag *> languageTags() const;

private:
    void build();
    QWidget *buildDialer();
    QWidget *buildRinging();
    QWidget *buildActive();
    QWidget *buildEnded();
    QWidget *languageRow(QWidget *parent, int arrowSize, QList<LanguageTag *> &tags);
    QWidget *hangupButton(const QString &title, QWidget *parent);

    void showPhase();
    void showInputs();
    void showStatus();
    void showDialError();
    void rebuildCaptions();
    void addCaption(qsizetype index, const QUuid &id);
    void updateCaption(qsizetype index, const QUuid &id);
    QWidget *buildCaptionRow(const QUuid &id, QWidget *parent);
    int estimateCaptionHeight(const QUuid &id, int width) const;
    void placePlaceholder();
    void scrollToLastCaption();
    void pressCallIfEnabled();

    TranslationCallModel *m_model;
    TopAppBar *m_topBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_dialer = nullptr;
    QWidget *m_ringing = nullptr;
    QWidget *m_active = nullptr;
    QWidget *m_ended = nullptr;
    CallButton *m_callButton = nullptr;
    PhoneNumberField *m_phoneField = nullptr;
    CountryCodeField *m_countryField = nullptr;
    LanguageField *m_myLanguage = nullptr;
    LanguageField *m_theirLanguage = nullptr;
    QLabel *m_languageWarning = nullptr;
    ErrorLine *m_dialErrorLine = nullptr;
    ErrorLine *m_endedErrorLine = nullptr;
    QLabel *m_ringingNumber = nullptr;
    QLabel *m_ringingStatus = nullptr;
    QLabel *m_activeNumber = nullptr;
    QLabel *m_statusLine = nullptr;
    QList<LanguageTag *> m_ringingTags;
    QList<LanguageTag *> m_activeTags;
    LazyListView *m_captionScroll = nullptr;
    QLabel *m_captionPlaceholder = nullptr;
    QHash<QUuid, qsizetype> m_captionIndex; // caption id → place in the session's list
    QUuid m_lastCaptionId;
};
