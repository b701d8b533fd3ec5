/*
 * Builds the translated-call page as a top bar above a stack of four views, one per page phase,
 * and keeps it in step with a TranslationCallModel that it owns. Widgets forward edits and clicks
 * to the model's setters and to dial, hangup and resetDialer. The model's signals call the show
 * methods, which redraw the inputs, status, errors and current view from the model's getters. The
 * caption stream is a LazyColumn keyed by caption id; m_captionIndex maps each id to its place in
 * the session's caption list, so rows can be built and estimated lazily. The destructor cuts the
 * model's signals before ending the call.
 */
#include "UI/Main/Pages/TranslationCallPage.h"

#include "UI/Common/Theme.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/LazyListView.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/TopAppBar.h"
#include "UI/Main/Pages/TranslationCall/CallPageParts.h"
#include "UI/Main/Pages/TranslationCall/CountryCodeField.h"
#include "UI/Main/Pages/TranslationCall/LanguageField.h"
#include "UI/Main/Pages/TranslationCall/LanguageTag.h"
#include "UI/Main/Pages/TranslationCall/PhoneNumberField.h"
#include "UI/Main/Pages/TranslationCall/TranslationLanguages.h"
#include "Utilities/DetachedTask.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using CS = Theme;
using Texts = TranslationCallTexts::PagePhase;

namespace {

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text, so a number, language name or error that contains markup is shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// A rounded fill (and border) behind a widget's content.
class Panel final : public QWidget {
public:
    Panel(QColor fill, qreal radius, QColor border, QWidget *parent)
        : QWidget(parent), m_fill(fill), m_radius(radius), m_border(border)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on whole pixels, fully inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(m_fill);
        // An invalid colour, such as a default QColor(), means no border.
        p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
        p.drawRoundedRect(r, m_radius, m_radius);
    }

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
};

// The active view's header strip: a fill with a line along its bottom.
class HeaderStrip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), CS::surfaceContainerLow());
        // The bottom pixel row is painted over the fill as the divider line.
        p.fillRect(QRect(0, height() - 1, width(), 1), CS::withAlpha(CS::outlineVariant(), 0.4));
    }
};

// On an X11 desktop an area that nothing paints shows black at first and then whatever was drawn
// there before (another phase's view): each view and scroll viewport paints the page's background
// itself, without a palette that its fields and menus would inherit.
class Backdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), CS::background()); }
};

// A scroll area on the page's background; its content lets the background show through.
class PageScrollArea final : public QScrollArea {
public:
    explicit PageScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        // The content takes the viewport's width and the horizontal bar is off, so the dialer card
        // only scrolls vertically.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page's controls are the Tab stops; the area itself would be a stop that says nothing.
        setFocusPolicy(Qt::NoFocus);
        // The viewport does not fill itself; paintEvent paints the background instead.
        viewport()->setAutoFillBackground(false);
    }

    void setContent(QWidget *content)
    {
        setWidget(content);
        // The scroll area turns its content's filling on.
        content->setAutoFillBackground(false);
    }

protected:
    // The area's own paint (around the viewport and scroll bar).
    bool event(QEvent *event) override
    {
        // Painted before the base class handles the event, so the area's frame region lands on the
        // background colour.
        if (event->type() == QEvent::Paint)
            QPainter(this).fillRect(rect(), CS::background());
        return QScrollArea::event(event);
    }
    // The viewport's paint.
    void paintEvent(QPaintEvent *) override
    {
        // QAbstractScrollArea delivers the viewport's paint events here, so the painter must
        // target viewport(), not the area.
        QPainter(viewport()).fillRect(viewport()->rect(), CS::background());
    }
};

QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *holder = new Backdrop(parent);
    auto *column = new QVBoxLayout(holder);
    // Equal stretches above and below centre the content vertically; AlignHCenter centres it
    // across.
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setScaledContents(true);
    l->setPixmap(SymbolIcon::pixmap(symbol, size, color, 2));
    return l;
}

} // namespace

TranslationCallPage::TranslationCallPage(AppState &, SessionController &, QWidget *parent)
    : TranslationCallPage(new TranslationCallModel, parent)
{
}

TranslationCallPage::TranslationCallPage(TranslationCallModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The page owns the model through Qt parenting, whichever constructor made it.
    m_model->setParent(this);
    // build() must run before the connects and show calls, which use the widgets it creates.
    build();
    connect(m_model, &TranslationCallModel::phaseChanged, this, &TranslationCallPage::showPhase);
    connect(m_model, &TranslationCallModel::inputsChanged, this, &TranslationCallPage::showInputs);
    // Both status signals go to showStatus, which refreshes the ringing line and the active status
    // line together.
    connect(m_model, &TranslationCallModel::statusMessageChanged, this, &TranslationCallPage::showStatus);
    connect(m_model, &TranslationCallModel::statusLineChanged, this, &TranslationCallPage::showStatus);
    connect(m_model, &TranslationCallModel::dialErrorChanged, this, &TranslationCallPage::showDialError);
    connect(m_model, &TranslationCallModel::sessionChanged, this, &TranslationCallPage::rebuildCaptions);
    connect(m_model, &TranslationCallModel::captionAdded, this, &TranslationCallPage::addCaption);
    connect(m_model, &TranslationCallModel::captionUpdated, this, &TranslationCallPage::updateCaption);
    // Fills every view from the model's current state; the connects only catch later changes.
    showInputs();
    showPhase();
    showStatus();
    showDialError();
    rebuildCaptions();
}

TranslationCallPage::~TranslationCallPage()
{
    // The model goes with the page; it is told nothing more and ends the call.
    QObject::disconnect(m_model, nullptr, this, nullptr);
    // This runs before QWidget's destructor deletes the children, the model among them, so the
    // model is still whole when it ends the call.
    m_model->endCallForGood();
}

void TranslationCallPage::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_topBar = new TopAppBar(QString(), false, this);
    layout->addWidget(m_topBar);
    auto *backdrop = new Backdrop(this);
    auto *body = new QVBoxLayout(backdrop);
    body->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(backdrop);
    body->addWidget(m_stack);
    layout->addWidget(backdrop, 1);
    m_dialer = buildDialer();
    m_ringing = buildRinging();
    m_active = buildActive();
    m_ended = buildEnded();
    // The order in the stack does not matter: showPhase selects views by pointer.
    for (QWidget *view : {m_dialer, m_ringing, m_active, m_ended})
        m_stack->addWidget(view);

    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // The shortcuts fire only while focus is inside the page, and pressCallIfEnabled further
        // limits them to the dialer.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &TranslationCallPage::pressCallIfEnabled);
    }
}

QWidget *TranslationCallPage::buildDialer()
{
    auto *scroll = new PageScrollArea(this);
    auto *content = new QWidget(scroll);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);

    auto *card = new Panel(CS::surfaceContainerLowest(), 16, CS::withAlpha(CS::outlineVariant(), 0.3), content);
    // The card grows with the window up to 640 pixels wide and keeps its natural height.
    card->setMaximumWidth(640);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(6);
    titleBlock->addWidget(label(QStringLiteral("Start Translated Call"), CS::h2(), CS::onSurface(), card));
    QLabel *subtitle = label(QStringLiteral("Enter the recipient's number and pick languages — AI translates in both "
                                            "directions during the call."),
                             CS::bodyMd(), CS::onSurfaceVariant(), card);
    subtitle->setWordWrap(true);
    titleBlock->addWidget(subtitle);
    column->addLayout(titleBlock);

    auto *languages = new QHBoxLayout;
    languages->setSpacing(16);
    m_myLanguage = new LanguageField(QStringLiteral("YOUR LANGUAGE"), card);
    m_theirLanguage = new LanguageField(QStringLiteral("THEIR LANGUAGE"), card);
    languages->addWidget(m_myLanguage, 1);
    languages->addWidget(m_theirLanguage, 1);
    column->addLayout(languages);
    // Picked codes go straight to the model, and showInputs sets the fields back from it.
    connect(m_myLanguage, &LanguageField::codePicked, m_model, &TranslationCallModel::setMyLanguage);
    connect(m_theirLanguage, &LanguageField::codePicked, m_model, &TranslationCallModel::setTheirLanguage);

    m_languageWarning = label(QStringLiteral("Pick two different languages."), CS::bodySm(), CS::error(), card);
    column->addWidget(m_languageWarning);

    auto *numberPanel = new Panel(CS::surfaceContainerLow(), 16, QColor(), card);
    auto *numberColumn = new QVBoxLayout(numberPanel);
    numberColumn->setContentsMargins(24, 24, 24, 24);
    numberColumn->setSpacing(24);
    auto *numberRow = new QHBoxLayout;
    numberRow->setSpacing(16);
    m_countryField = new CountryCodeField(TranslationCallTexts::countryCodes(), numberPanel);
    m_phoneField = new PhoneNumberField(numberPanel);
    m_phoneField->setAccessibleName(QStringLiteral("Phone number"));
    numberRow->addWidget(m_countryField);
    numberRow->addWidget(m_phoneField, 1);
    numberColumn->addLayout(numberRow);
    m_callButton = new CallButton(numberPanel);
    numberColumn->addWidget(m_callButton);
    column->addWidget(numberPanel);
    connect(m_countryField, &CountryCodeField::codePicked, m_model, &TranslationCallModel::setCountryCode);
    connect(m_phoneField, &PhoneNumberField::digitsEdited, m_model, &TranslationCallModel::setPhoneDigits);
    connect(m_callButton, &QAbstractButton::clicked, this,
            [this] { launchDetached(m_model, &TranslationCallModel::dial); });

    m_dialErrorLine = new ErrorLine(card);
    column->addWidget(m_dialErrorLine);

    outer->addStretch(0);
    outer->addWidget(card, 1, Qt::AlignTop);
    outer->addStretch(0);
    scroll->setContent(content);
    return scroll;
}

QWidget *TranslationCallPage::languageRow(QWidget *parent, int arrowSize, QList<LanguageTag *> &tags)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *mine = new LanguageTag(QString(), CS::primary(), row);
    auto *theirs = new LanguageTag(QString(), CS::secondary(), row);
    layout->addWidget(mine);
    layout->addWidget(symbolLabel(QStringLiteral("arrow.left.arrow.right"), arrowSize, CS::outline(), row));
    layout->addWidget(theirs);
    // The caller's list gets exactly two tags, mine first, because showInputs indexes them as [0]
    // and [1].
    tags = {mine, theirs};
    return row;
}

QWidget *TranslationCallPage::hangupButton(const QString &title, QWidget *parent)
{
    ChipButton::Look look;
    look.symbol = QStringLiteral("phone.down.fill");
    look.symbolPixelSize = 14;
    look.titlePixelSize = 14;
    look.titleWeight = QFont::DemiBold;
    look.padding = QMargins(24, 0, 24, 0);
    look.cornerRadius = 8;
    look.fill = CS::error();
    look.foreground = Qt::white;
    look.spacing = 8;
    auto *button = new ChipButton(title, look, parent);
    button->setFixedHeight(44);
    button->setAccessibleName(title);
    // Both the ringing view's Cancel and the active view's End call run the model's hangup through
    // this button.
    connect(button, &QAbstractButton::clicked, this, [this] { launchDetached(m_model, &TranslationCallModel::hangup); });
    return button;
}

QWidget *TranslationCallPage::buildRinging()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(24);
    column->addWidget(new RingingEmblem(content), 0, Qt::AlignHCenter);
    m_ringingNumber = label(QString(), CS::h2(), CS::onSurface(), content);
    column->addWidget(m_ringingNumber, 0, Qt::AlignHCenter);
    m_ringingStatus = label(QString(), CS::bodyMd(), CS::onSurfaceVariant(), content);
    column->addWidget(m_ringingStatus, 0, Qt::AlignHCenter);
    column->addWidget(languageRow(content, 12, m_ringingTags), 0, Qt::AlignHCenter);
    column->addSpacing(8 - 24 + 24); // the button stands 8 below the row, on top of the spacing
    column->addWidget(hangupButton(QStringLiteral("Cancel"), content), 0, Qt::AlignHCenter);
    return centred(content, this);
}

QWidget *TranslationCallPage::buildActive()
{
    auto *view = new Backdrop(this);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new HeaderStrip(view);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 16, 0, 16);
    headerColumn->setSpacing(6);
    m_activeNumber = label(QString(), CS::bodyLg(), CS::onSurface(), header);
    headerColumn->addWidget(m_activeNumber, 0, Qt::AlignHCenter);
    headerColumn->addWidget(languageRow(header, 11, m_activeTags), 0, Qt::AlignHCenter);
    headerColumn->addSpacing(4);
    m_statusLine = label(QString(), CS::bodySm(), CS::onSurfaceVariant(), header);
    m_statusLine->setWordWrap(true);
    m_statusLine->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(m_statusLine);
    column->addWidget(header);

    m_captionScroll = new LazyListView(view);
    m_captionScroll->setObjectName(QStringLiteral("captionStream"));
    // Scrolled by keys, with nothing focusable inside: a Tab stop that says what it holds.
    m_captionScroll->setAccessibleName(QStringLiteral("Captions"));
    // Only a new caption moves the stream; text growing in place does not.
    m_captionScroll->setFollowsGrowth(false);
    // The stream lies on the page's background: on X11 an area nothing paints shows stale pixels.
    QPalette streamPalette = m_captionScroll->viewport()->palette();
    // Setting Window on the viewport's own palette and turning its filling on paints the stream's
    // background without giving that palette to any other widget.
    streamPalette.setColor(QPalette::Window, CS::background());
    m_captionScroll->viewport()->setPalette(streamPalette);
    m_captionScroll->viewport()->setAutoFillBackground(true);
    LazyColumn *captions = m_captionScroll->column();
    captions->setContentsMargins(24, 24, 24, 24);
    captions->setSpacing(8);
    // Rows are built only when the LazyColumn asks for them and are estimated until then; both
    // look the caption up through m_captionIndex.
    captions->setRowBuilder([this](const QUuid &id, QWidget *parent) { return buildCaptionRow(id, parent); });
    captions->setHeightEstimate([this](const QUuid &id, int width) { return estimateCaptionHeight(id, width); });
    // The placeholder is a child of the column, not a row; placePlaceholder positions it by hand
    // after every layout pass.
    m_captionPlaceholder = label(TranslationCallTexts::kNoCaptionsYet, CS::bodySm(), CS::outline(), captions);
    m_captionPlaceholder->setAlignment(Qt::AlignHCenter);
    connect(captions, &LazyColumn::laidOut, this, &TranslationCallPage::placePlaceholder);
    column->addWidget(m_captionScroll, 1);

    column->addSpacing(24);
    column->addWidget(hangupButton(QStringLiteral("End call"), view), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    return view;
}

QWidget *TranslationCallPage::buildEnded()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(16);
    column->addWidget(symbolLabel(QStringLiteral("phone.down.circle.fill"), 48, CS::outline(), content), 0, Qt::AlignHCenter);
    column->addWidget(label(QStringLiteral("Call ended"), CS::h3(), CS::onSurface(), content), 0, Qt::AlignHCenter);
    // Why the call ended, when it did not end as it should.
    m_endedErrorLine = new ErrorLine(content);
    m_endedErrorLine->fitText(480);
    column->addWidget(m_endedErrorLine, 0, Qt::AlignHCenter);
    ChipButton::Look look;
    look.titlePixelSize = 13;
    look.titleWeight = QFont::DemiBold;
    look.padding = QMargins(14, 7, 14, 7);
    look.cornerRadius = 6;
    look.fill = CS::primaryContainer();
    look.foreground = Qt::white;
    auto *newCall = new ChipButton(QStringLiteral("New call"), look, content);
    newCall->setAccessibleName(QStringLiteral("New call"));
    // New call keeps the number and languages entered before, because resetDialer leaves the
    // inputs alone.
    connect(newCall, &QAbstractButton::clicked, m_model, &TranslationCallModel::resetDialer);
    column->addWidget(newCall, 0, Qt::AlignHCenter);
    return centred(content, this);
}

QWidget *TranslationCallPage::currentView() const { return m_stack->currentWidget(); }

void TranslationCallPage::showPhase()
{
    const auto phase = m_model->phase();
    m_topBar->setTitle(TranslationCallTexts::title(phase));
    // The live dot shows only while a call is active.
    m_topBar->setShowLiveDot(phase == Texts::active);
    switch (phase) {
    case Texts::dialer:
        m_stack->setCurrentWidget(m_dialer);
        // Coming back to the dialer puts the caret in the number field again.
        m_phoneField->setFocus(Qt::OtherFocusReason);
        break;
    case Texts::ringing:
        m_stack->setCurrentWidget(m_ringing);
        break;
    case Texts::active:
        m_stack->setCurrentWidget(m_active);
        break;
    case Texts::ended:
        m_stack->setCurrentWidget(m_ended);
        break;
    }
    showDialError();
}

void TranslationCallPage::showInputs()
{
    // Every field is set from the model, so each one shows the value the model kept.
    m_myLanguage->setCode(m_model->myLanguage());
    m_theirLanguage->setCode(m_model->theirLanguage());
    m_countryField->setCode(m_model->countryCode());
    // setDigits ignores an unchanged value, so this echo after each keystroke leaves the caret
    // alone.
    m_phoneField->setDigits(m_model->phoneDigits());
    // The warning shows exactly when canCall fails because of the languages.
    m_languageWarning->setVisible(m_model->myLanguage() == m_model->theirLanguage());
    m_callButton->setCallable(m_model->canCall());
    const QString number = m_model->displayPhoneNumber();
    m_ringingNumber->setText(number);
    m_activeNumber->setText(number);
    for (const QList<LanguageTag *> *tags : {&m_ringingTags, &m_activeTags}) {
        (*tags)[0]->setName(languageName(m_model->myLanguage()));
        (*tags)[1]->setName(languageName(m_model->theirLanguage()));
    }
}

void TranslationCallPage::showStatus()
{
    // The ringing view shows the model's status message; the active view shows its status line.
    m_ringingStatus->setText(TranslationCallTexts::ringingStatus(m_model->statusMessage()));
    m_statusLine->setText(m_model->statusLine());
}

void TranslationCallPage::showDialError()
{
    const auto &error = m_model->dialError();
    m_dialErrorLine->setText(error.value_or(QString()));
    // The dialer shows the line for any error, even an empty one; the ended view only for a
    // non-empty text.
    m_dialErrorLine->setVisible(error.has_value());
    m_endedErrorLine->setText(error.value_or(QString()));
    m_endedErrorLine->setVisible(error.has_value() && !error->isEmpty());
}

QScrollArea *TranslationCallPage::captionScroll() const
{
    return m_captionScroll;
}

QList<CaptionBubble *> TranslationCallPage::captionBubbles() const
{
    QList<CaptionBubble *> bubbles;
    // Only rows the LazyColumn has built are listed; captions without a built row have no bubble.
    for (QWidget *row : m_captionScroll->column()->builtRows()) {
        // FindDirectChildrenOnly matches the bubble that buildCaptionRow places directly in the
        // row.
        if (auto *bubble = row->findChild<CaptionBubble *>(QString(), Qt::FindDirectChildrenOnly))
            bubbles.append(bubble);
    }
    return bubbles;
}

QList<LanguageTag *> TranslationCallPage::languageTags() const { return m_ringingTags + m_activeTags; }

void TranslationCallPage::rebuildCaptions()
{
    // The index is rebuilt from scratch, because positions belong to whichever session is now
    // current.
    m_lastCaptionId = QUuid();
    m_captionIndex.clear();
    m_captionScroll->column()->setKeys({});
    TranslationCallSession *session = m_model->session();
    QList<QUuid> ids;
    if (session) {
        for (qsizetype i = 0; i < session->captions().size(); ++i) {
            ids << session->captions().at(i).id;
            m_captionIndex.insert(ids.last(), i);
        }
    }
    m_captionScroll->column()->setKeys(ids);
    m_captionPlaceholder->setVisible(ids.isEmpty());
    placePlaceholder();
    if (!ids.isEmpty()) {
        m_lastCaptionId = ids.last();
        // A non-empty list starts scrolled to its newest caption.
        scrollToLastCaption();
    }
}

void TranslationCallPage::addCaption(qsizetype index, const QUuid &id)
{
    TranslationCallSession *session = m_model->session();
    if (!session || index < 0 || index >= session->captions().size())
        return;
    LazyColumn *column = m_captionScroll->column();
    // Example: with 3 rows shown, a caption at index 3 is appended; one at index 1 rebuilds every
    // key and index.
    if (index == column->count()) {
        m_captionIndex.insert(id, index);
        column->appendKeys({id});
    } else {
        // An earlier caption goes above the later ones: the places after it move down by one.
        QList<QUuid> ids;
        m_captionIndex.clear();
        for (qsizetype i = 0; i < session->captions().size(); ++i) {
            ids << session->captions().at(i).id;
            m_captionIndex.insert(ids.last(), i);
        }
        column->setKeys(ids);
    }
    m_captionPlaceholder->setVisible(false);

    // Scrolls only when the last caption changed, so an insertion above it keeps the view where it
    // is.
    const QUuid last = session->captions().last().id;
    if (last != m_lastCaptionId) {
        m_lastCaptionId = last;
        scrollToLastCaption();
    }
}

void TranslationCallPage::updateCaption(qsizetype index, const QUuid &id)
{
    TranslationCallSession *session = m_model->session();
    if (!session || index < 0 || index >= session->captions().size())
        return;
    // A row that has not been built has no bubble to refresh.
    if (QWidget *row = m_captionScroll->column()->rowWidget(id)) {
        if (auto *bubble = row->findChild<CaptionBubble *>(QString(), Qt::FindDirectChildrenOnly))
            bubble->update(session->captions().at(index));
    }
    m_captionScroll->column()->rowChanged(id);
}

QWidget *TranslationCallPage::buildCaptionRow(const QUuid &id, QWidget *parent)
{
    TranslationCallSession *session = m_model->session();
    const qsizetype index = m_captionIndex.value(id, -1);
    // An id with no caption behind it builds no row.
    if (!session || index < 0 || index >= session->captions().size())
        return nullptr;
    const TranslationCaption &caption = session->captions().at(index);
    auto *row = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new CaptionBubble(caption, row);
    // The user's captions sit on the right, the other side's on the left.
    if (caption.role == CaptionRole::user) {
        rowLayout->addStretch(1);
        rowLayout->addWidget(bubble);
    } else {
        rowLayout->addWidget(bubble);
        rowLayout->addStretch(1);
    }
    return row;
}

int TranslationCallPage::estimateCaptionHeight(const QUuid &id, int width) const
{
    // 8 above and below, the text and its translation 4 apart; about 14 pixels a character over
    // the bubble's width at most 480 less its 32 of inset. A built row is measured exactly.
    TranslationCallSession *session = m_model->session();
    const qsizetype index = m_captionIndex.value(id, -1);
    // 40 pixels for a caption that can no longer be found.
    if (!session || index < 0 || index >= session->captions().size())
        return 40;
    const TranslationCaption &caption = session->captions().at(index);
    // Example: width 600 gives textWidth 448; a 40-character original takes (560 + 447) / 448 = 2
    // lines, so 8 + 40 + 8 = 56, and a pending translation line adds 4 + 17 to make 77.
    const int textWidth = std::max(40, std::min(480, width) - 32);
    const auto lines = [textWidth](const QString &text, int advance) {
        // Integer ceiling division, with at least one line even for empty text.
        return std::max<qsizetype>(1, (text.size() * advance + textWidth - 1) / textWidth);
    };
    int height = 8 + int(lines(caption.original, 14)) * 20 + 8;
    if (caption.translation && !caption.translation->isEmpty())
        height += 4 + int(lines(*caption.translation, 12)) * 17;
    else if (!caption.done)
        height += 4 + 17;
    return height;
}

void TranslationCallPage::placePlaceholder()
{
    // "等待字幕…" stands 32 below where the first caption would, centred across the stream.
    LazyColumn *column = m_captionScroll->column();
    const QMargins margins = column->contentsMargins();
    // Clamped at 0 so that a column narrower than its margins gives no negative width.
    const int width = std::max(0, column->width() - margins.left() - margins.right());
    m_captionPlaceholder->setGeometry(margins.left(), margins.top() + 32, width,
                                      std::max(m_captionPlaceholder->fontMetrics().height(),
                                               m_captionPlaceholder->sizeHint().height()));
}

void TranslationCallPage::scrollToLastCaption()
{
    // The newest caption's bottom edge meets the view's at the end of the list; the glide aims at
    // the end as the row settles.
    m_captionScroll->glideToEnd(150);
}

void TranslationCallPage::pressCallIfEnabled()
{
    // Going through the button means a disabled button, for inputs canCall rejects, makes Return
    // and Enter do nothing.
    if (m_model->phase() == Texts::dialer && m_callButton->isEnabled())
        m_callButton->click();
}
