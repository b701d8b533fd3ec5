/*
 * Builds the settings page as a column of cards (account, upgrade offer, audio, behaviour,
 * privacy, about, quit) and keeps it in step with AppState and a SettingsModel the page owns.
 * Widgets only forward the user's actions to the model or to AppState. `refresh` writes state back
 * into the widgets with their signals blocked, so showing a value is never taken for a user's
 * choice. `syncPresentations` compares the model's and the linking model's flags with the sheets
 * and alerts presented through the window's SheetHost, and presents or closes each one.
 * `closePresented` closes whatever is still open when the page is destroyed.
 */
#include "UI/Main/Pages/SettingsPage.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "UI/Common/ArrowKeys.h"
#include "UI/Common/ButtonKeys.h"
#include "UI/Common/CircleSymbolButton.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/PageScaffold.h"
#include "UI/Common/SectionCard.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/ToggleSwitch.h"
#include "UI/Login/LoginView.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindSheet.h"
#include "UI/Main/Pages/Settings/AccountCard.h"
#include "UI/Main/Pages/Settings/DisplayNameAlert.h"
#include "UI/Main/Pages/Settings/ManageAccountSheet.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"
#include "UI/Main/Pages/Settings/SettingsWidgets.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/L10n.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace P = SettingsPresentation;
namespace W = SettingsWidgets;

namespace {

// Width of the page's column of cards, handed to PageScaffold::build.
constexpr int columnWidth = 720;

// A button whose children are only its picture: clicks anywhere on it are the button's.
class ContainerButton : public QAbstractButton {
public:
    explicit ContainerButton(QWidget *parent = nullptr) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

    // Makes a child and all of its current descendants ignore the mouse, so a press anywhere on
    // the picture reaches this button. It must run after the child's own children exist, because
    // widgets added later are not covered.
    void adopt(QWidget *child)
    {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget *inner : child->findChildren<QWidget *>())
            inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Sizes come from the layout that holds the picture when one is set, since QAbstractButton has
    // no content size of its own.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // Only the focus ring: the children are the picture.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), 6);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return presses the button through ButtonKeys. Every other key keeps QAbstractButton's
        // own handling.
        if (!ButtonKeys::pressOnReturn(this, event))
            QAbstractButton::keyPressEvent(event);
    }
};

// The upgrade offer: a gradient card that is one button.
class UpgradeCardButton final : public ContainerButton {
public:
    using ContainerButton::ContainerButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally from the top-left corner to the bottom-right corner.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, Theme::primary());
        gradient.setColorAt(1, Theme::primaryDark());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(path, gradient);
        // While the card is pressed, a translucent black layer darkens it. The focus ring is
        // painted last so it stays on top of both fills.
        if (isDown())
            painter.fillPath(path, QColor(0, 0, 0, 25));
        ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), 16);
    }
};

// Puts a stretching two-line label with a toggle on its right. The toggle is reparented into the
// row and takes the title as its accessible name, since it has no text of its own.
QWidget *toggleRow(const QString &title, const QString &description, QAbstractButton *toggle, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(W::twoLineLabel(title, description, row), 1);
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Gives a card an empty content widget with a vertical stack spaced 12 apart, and returns that
// stack for the caller to fill.
QVBoxLayout *cardStack(SectionCard *card)
{
    auto *content = new QWidget(card);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    card->setContent(content);
    return stack;
}

} // namespace

// Delegates with a default-constructed SettingsModel::Environment.
SettingsPage::SettingsPage(AppState &appState, SessionController &sessionController, AuthManager &authManager,
                           AuthSession &authSession, QWidget *parent)
    : SettingsPage(appState, sessionController, authManager, authSession, SettingsModel::Environment(), parent)
{
}

SettingsPage::SettingsPage(AppState &appState, SessionController &sessionController, AuthManager &authManager,
                           AuthSession &authSession, SettingsModel::Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_sessionController(sessionController)
    , m_authManager(authManager)
    , m_authSession(authSession)
    , m_model(new SettingsModel(appState, authManager, authSession, std::move(environment), this))
{
    setObjectName(QStringLiteral("SettingsPage"));
    const PageScaffold scaffold = PageScaffold::build(this, L("settings.title"), L("settings.subtitle"), columnWidth);
    QWidget *column = scaffold.column;
    QVBoxLayout *stack = scaffold.cards;

    auto *account = new SectionCard(L("settings.account"), column);
    m_accountCard = new AccountCard(appState, authManager, authSession, account);
    account->setContent(m_accountCard);
    stack->addWidget(account);
    // The upgrade card is kept in m_upgrade so that refresh can hide it. The cards are stacked in
    // this order before scaffold.finish() completes the column.
    m_upgrade = buildUpgradeCard();
    stack->addWidget(m_upgrade);
    stack->addWidget(buildAudioCard());
    stack->addWidget(buildBehaviorCard());
    stack->addWidget(buildPrivacyCard());
    stack->addWidget(buildAboutCard());
    stack->addWidget(buildQuitButton());
    scaffold.finish();

    // The payment action holds the controller through a QPointer, so a click after the controller
    // is destroyed does nothing.
    QPointer<SessionController> controller(&sessionController);
    const auto openPayment = [controller] {
        if (controller)
            controller->openPaymentPage();
    };
    connect(m_accountCard, &AccountCard::planClicked, this, openPayment);
    connect(m_accountCard, &AccountCard::editNameClicked, m_model, &SettingsModel::beginEditName);
    connect(m_accountCard, &AccountCard::usageClicked, m_model, &SettingsModel::openUsageDetails);
    // Manage and sign-in only set model flags. The sheets appear when the model's changed signal
    // reaches syncPresentations.
    connect(m_accountCard, &AccountCard::manageClicked, this, [this] { m_model->setShowingManageAccount(true); });
    connect(m_accountCard, &AccountCard::signInClicked, this, [this] { m_model->setShowingSignInSheet(true); });
    connect(static_cast<QAbstractButton *>(m_upgrade), &QAbstractButton::clicked, this, openPayment);

    // Each model change runs refresh and then syncPresentations, in the order of these
    // connections.
    connect(m_model, &SettingsModel::changed, this, &SettingsPage::refresh);
    connect(m_model, &SettingsModel::changed, this, &SettingsPage::syncPresentations);
    // Linking changes affect only the sheets and alerts, so they do not trigger refresh.
    connect(&m_model->linking(), &AccountLinkingModel::changed, this, &SettingsPage::syncPresentations);
    // These four AppState changes affect only widgets that refresh updates.
    for (auto signal : {&AppState::isAuthenticatedChanged, &AppState::userPlanChanged, &AppState::soundEnabledChanged,
                        &AppState::noiseCancellationChanged})
        connect(&appState, signal, this, &SettingsPage::refresh);

    // The devices are asked for each time the page is built, which is each time it is shown.
    m_model->loadMicrophones();
    // Fills every widget once, before any change signal arrives.
    refresh();
}

SettingsPage::~SettingsPage()
{
    // The host pointer was stored by syncPresentations; without this call, sheets this page
    // presented could stay on the host after the page is gone.
    closePresented();
}

QWidget *SettingsPage::buildUpgradeCard()
{
    auto *card = new UpgradeCardButton(this);
    card->setObjectName(QStringLiteral("upgradeCard"));
    card->setAccessibleName(L("settings.upgrade.cta"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    row->addWidget(W::symbol(QStringLiteral("arrow.up.circle.fill"), 20, Qt::white, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Theme::label(L("settings.upgrade.cta"), Theme::font(14, QFont::DemiBold), Qt::white, card));
    texts->addWidget(Theme::label(L("settings.upgrade.subtitle"), Theme::font(11), Theme::withAlpha(Qt::white, 0.85), card, true));
    row->addLayout(texts, 1);
    row->addWidget(W::symbol(QStringLiteral("chevron.right"), 12, Qt::white, card));
    // Each direct child (both symbols and both labels are parented to the card) is adopted, so the
    // whole card takes the click.
    for (QWidget *child : card->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        card->adopt(child);
    return card;
}

QWidget *SettingsPage::buildAudioCard()
{
    auto *card = new SectionCard(L("settings.audio.title"), this);
    QVBoxLayout *stack = cardStack(card);
    auto *micRow = new QWidget(card);
    auto *line = new QHBoxLayout(micRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The title labels the picker, which a screen reader names by the microphone it shows: the
    // label relation (its buddy, a sibling) says what it picks.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = Theme::label(L("settings.audio.input_device"), Theme::font(13, QFont::DemiBold), Theme::onSurface(), micRow);
    title->setObjectName(QStringLiteral("micPickerLabel"));
    texts->addWidget(title);
    texts->addWidget(Theme::label(L("settings.audio.input_device_desc"), Theme::font(11), Theme::onSurfaceMuted(), micRow, true));
    line->addLayout(texts, 1);
    m_mic = new QComboBox(micRow);
    m_mic->setObjectName(QStringLiteral("micPicker"));
    m_mic->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_mic->setFont(Theme::font(13));
    m_mic->setAccessibleName(L("settings.audio.input_device"));
    title->setBuddy(m_mic);
    line->addWidget(m_mic, 0, Qt::AlignVCenter);
    stack->addWidget(micRow);
    stack->addWidget(W::divider(Theme::outline(), 0, card));
    auto *noise = new ToggleSwitch;
    noise->setObjectName(QStringLiteral("noiseToggle"));
    m_noise = noise;
    stack->addWidget(toggleRow(L("settings.audio.noise_cancel"), L("settings.audio.noise_cancel_desc"), noise, card));

    // Only the user's own picks are stored: the page's first display writes nothing.
    connect(m_mic, &QComboBox::activated, this, [this](int index) {
        // activated fires only on a user's choice, not on setCurrentIndex from refreshMicPicker.
        // The item data holds the device id, or SettingsModel::defaultMic for the first entry.
        m_model->chooseMicrophone(m_mic->itemData(index).toString());
    });
    // toggled also fires on setChecked, which is why refresh blocks this switch's signals while it
    // mirrors AppState.
    connect(m_noise, &QAbstractButton::toggled, this, [this](bool on) { m_appState.setNoiseCancellation(on); });
    return card;
}

QWidget *SettingsPage::buildBehaviorCard()
{
    auto *card = new SectionCard(L("settings.behavior.section"), this);
    QVBoxLayout *stack = cardStack(card);
    auto *sound = new ToggleSwitch;
    sound->setObjectName(QStringLiteral("soundToggle"));
    m_sound = sound;
    stack->addWidget(toggleRow(L("settings.behavior.sound"), L("settings.behavior.sound_desc"), sound, card));
    m_styleDivider = W::divider(Theme::outline(), 0, card);
    m_styleDivider->setObjectName(QStringLiteral("styleDivider"));
    stack->addWidget(m_styleDivider);
    m_stylePicker = buildStylePicker(card);
    stack->addWidget(m_stylePicker);
    stack->addWidget(W::divider(Theme::outline(), 0, card));
    auto *launch = new ToggleSwitch;
    launch->setObjectName(QStringLiteral("launchToggle"));
    m_launch = launch;
    stack->addWidget(toggleRow(L("settings.behavior.launch"), L("settings.behavior.launch_desc"), launch, card));

    connect(m_sound, &QAbstractButton::toggled, this, [this](bool on) { m_appState.setSoundEnabled(on); });
    // The user's toggle only; the model puts the switch back where the desktop's record stands.
    connect(m_launch, &QAbstractButton::clicked, this, [this](bool on) { m_model->requestLaunchAtLogin(on); });
    return card;
}

// Builds a header that expands or collapses the style list, plus one row per sound style holding a
// checkable select button and a preview button. Each row's parts are stored in m_styleRows under
// its style, for refresh and for the styleRow and previewButton accessors.
QWidget *SettingsPage::buildStylePicker(QWidget *parent)
{
    auto *picker = new QWidget(parent);
    picker->setObjectName(QStringLiteral("stylePicker"));
    auto *stack = new QVBoxLayout(picker);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new ContainerButton(picker);
    header->setObjectName(QStringLiteral("stylePickerHeader"));
    m_styleHeader = header;
    header->setAccessibleName(P::recordingSoundLabel);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    // The last argument receives the second label, which refresh fills with the chosen style's
    // name.
    headerRow->addWidget(W::twoLineLabel(P::recordingSoundLabel, QString(), header, &m_chosenStyle), 1);
    m_chosenStyle->setObjectName(QStringLiteral("chosenStyle"));
    m_chevron = new QLabel(header);
    m_chevron->setFixedSize(12, 12);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    for (QWidget *child : header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        header->adopt(child);
    // A click only flips the model's flag. The list's visibility, the chevron and the expanded
    // state follow in refresh.
    stack->addWidget(header);
    connect(header, &QAbstractButton::clicked, this,
            [this] { m_model->setSoundPickerExpanded(!m_model->soundPickerExpanded()); });

    m_styleList = new QWidget(picker);
    m_styleList->setObjectName(QStringLiteral("styleList"));
    auto *list = new QVBoxLayout(m_styleList);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(0);
    const auto &styles = allSoundEffectStyles();
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const SoundEffectStyle style = styles[i];
        auto *row = new QWidget(m_styleList);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(8);
        auto *select = new ContainerButton(row);
        // Names are built from rawValue, so each style's select and preview buttons can be found
        // by style.
        select->setObjectName(QStringLiteral("style_") + rawValue(style));
        // Checkable with a radio-button role, so assistive tools report it as one choice among the
        // styles. refresh then sets the checked state from the model's chosen style.
        select->setCheckable(true);
        KitAccessible::setRole(select, QAccessible::RadioButton);
        select->setAccessibleName(displayName(style));
        auto *selectRow = new QHBoxLayout(select);
        selectRow->setContentsMargins(0, 0, 0, 0);
        selectRow->setSpacing(8);
        // The radio mark is a plain label whose pixmap refresh swaps between a filled circle and
        // an empty one.
        auto *radio = new QLabel(select);
        radio->setFixedSize(14, 14);
        selectRow->addWidget(radio);
        selectRow->addWidget(Theme::label(displayName(style), Theme::font(13), Theme::onSurface(), select));
        selectRow->addStretch(1);
        for (QWidget *child : select->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            select->adopt(child);
        line->addWidget(select, 1);
        auto *preview = new CircleSymbolButton(QStringLiteral("play.fill"), 11, Theme::primary(),
                                               Theme::withAlpha(Theme::primary(), 0.12), 22, row);
        preview->setObjectName(QStringLiteral("preview_") + rawValue(style));
        preview->setToolTip(P::previewHelp);
        // Twelve previews: each is named by the style it plays.
        preview->setAccessibleName(displayName(style));
        preview->setAccessibleDescription(P::previewHelp);
        line->addWidget(preview);
        list->addWidget(row);
        // Dividers go only between rows, with none after the last one.
        if (i + 1 < styles.size())
            list->addWidget(W::divider(Theme::withAlpha(Theme::outline(), 0.4), 0, m_styleList));
        m_styleRows[style] = StyleRowParts{select, radio, preview};
        // The style is captured by value, so each row's two lambdas act on that row's own style.
        connect(select, &QAbstractButton::clicked, this, [this, style] { m_model->chooseStyle(style); });
        connect(preview, &QAbstractButton::clicked, this, [this, style] { m_model->previewStyle(style); });
    }
    stack->addWidget(m_styleList);
    // The styles are a choice of one: the arrows move it from row to row.
    QList<QWidget *> choices;
    for (const SoundEffectStyle style : styles)
        choices << m_styleRows.at(style).select;
    (new ArrowKeys(ArrowKeys::Kind::choice, this))->setMembers(choices);
    return picker;
}

QWidget *SettingsPage::buildPrivacyCard()
{
    auto *card = new SectionCard(L("settings.privacy.section"), this);
    auto *content = new QWidget(card);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(W::symbol(QStringLiteral("lock.shield.fill"), 22, Theme::primary(), content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(Theme::label(L("settings.privacy.title"), Theme::font(13, QFont::DemiBold), Theme::onSurface(), content));
    texts->addWidget(Theme::label(L("settings.privacy.body"), Theme::font(12), Theme::onSurfaceMuted(), content, true));
    row->addLayout(texts, 1);
    card->setContent(content);
    return card;
}

QWidget *SettingsPage::buildAboutCard()
{
    auto *card = new SectionCard(L("settings.about.section"), this);
    QVBoxLayout *stack = cardStack(card);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(Theme::label(L("settings.about.version"), Theme::bodySm(), Theme::onSurfaceVariant(), card));
    versionRow->addStretch(1);
    m_version = Theme::label(P::versionText(BuildSettings::version()), Theme::bodySm(), Theme::onSurfaceMuted(), card);
    m_version->setObjectName(QStringLiteral("versionText"));
    versionRow->addWidget(m_version);
    stack->addLayout(versionRow);
    stack->addWidget(W::divider(Theme::outline(), 0, card));
    auto *link = new KitButton(KitButton::Style::borderless, L("settings.about.privacy_policy"), card);
    link->setObjectName(QStringLiteral("privacyLink"));
    link->setTint(Theme::secondary());
    link->setFont(Theme::bodySm());
    link->setPadding(QMargins(0, 0, 0, 0));
    link->setSymbol(QStringLiteral("arrow.up.right"), 10);
    link->setSymbolTrailing(true); // the arrow follows the text
    m_privacyLink = link;
    // AlignLeft keeps the link at its own width instead of stretching it across the card.
    stack->addWidget(link, 0, Qt::AlignAbsolute | Qt::AlignLeft);
    connect(link, &QAbstractButton::clicked, m_model, &SettingsModel::openPrivacyPolicy);
    return card;
}

QWidget *SettingsPage::buildQuitButton()
{
    auto *quit = new KitButton(KitButton::Style::outlined, L("settings.quit"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setTint(Theme::System::red());
    quit->setFont(Theme::font(13, QFont::Medium));
    quit->setFillsWidth(true);
    quit->setFixedHeight(36);
    m_quit = quit;
    connect(quit, &QAbstractButton::clicked, m_model, &SettingsModel::quit);
    return quit;
}

QAbstractButton *SettingsPage::styleRow(SoundEffectStyle style) const
{
    // at() throws for a style without a row. buildStylePicker adds a row for each style in
    // allSoundEffectStyles.
    return m_styleRows.at(style).select;
}

QAbstractButton *SettingsPage::previewButton(SoundEffectStyle style) const
{
    return m_styleRows.at(style).preview;
}

void SettingsPage::refreshMicPicker()
{
    // Signals are blocked so that rebuilding or reselecting the list is not taken for a user's
    // pick.
    const QSignalBlocker quiet(m_mic);
    // The ids wanted (the default first, then each device) are compared with the ids present, and
    // the list is rebuilt only when they differ, so an unchanged device list is left as it is.
    QStringList wanted{SettingsModel::defaultMic};
    for (const AudioInputDevice &device : m_model->availableMics())
        wanted << device.id;
    QStringList present;
    for (int i = 0; i < m_mic->count(); ++i)
        present << m_mic->itemData(i).toString();
    if (present != wanted) {
        m_mic->clear();
        // The default entry always comes first and carries SettingsModel::defaultMic as its data,
        // matching the first wanted id.
        m_mic->addItem(L("settings.audio.input_default"), SettingsModel::defaultMic);
        for (const AudioInputDevice &device : m_model->availableMics())
            m_mic->addItem(device.name, device.id);
    }
    // A stored device that is gone selects nothing until the user picks one.
    m_mic->setCurrentIndex(m_mic->findData(m_model->selectedMic()));
}

void SettingsPage::refresh()
{
    // Whether the upgrade card shows depends on the plan and the sign-in state, as decided by
    // SettingsPresentation.
    m_upgrade->setVisible(P::showsUpgradeCard(m_appState.userPlan(), m_appState.isAuthenticated()));
    refreshMicPicker();
    {
        // Blocking the three toggles keeps setChecked from reaching the handlers above, which
        // would write the same values back.
        const QSignalBlocker quietNoise(m_noise);
        const QSignalBlocker quietSound(m_sound);
        const QSignalBlocker quietLaunch(m_launch);
        m_noise->setChecked(m_appState.noiseCancellation());
        m_sound->setChecked(m_appState.soundEnabled());
        m_launch->setChecked(m_model->launchAtLogin());
    }
    // The style picker and its divider show only while sounds are enabled.
    const bool sound = m_appState.soundEnabled();
    m_styleDivider->setVisible(sound);
    m_stylePicker->setVisible(sound);
    const SoundEffectStyle chosen = m_model->soundStyle();
    m_chosenStyle->setText(displayName(chosen));
    // The picker names its current value, as the label under its title shows it.
    m_styleHeader->setAccessibleName(P::recordingSoundLabel + QStringLiteral(", ") + displayName(chosen));
    const bool expanded = m_model->soundPickerExpanded();
    m_styleList->setVisible(expanded);
    KitAccessible::setExpanded(m_styleHeader, expanded);
    m_chevron->setPixmap(SymbolIcon::pixmap(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 12,
                                            Theme::primary(), 2));
    // Only the row of the model's chosen style is checked and shows the filled circle in the
    // primary colour. Every other row shows an empty circle in the muted colour.
    for (const auto &[style, parts] : m_styleRows) {
        const bool selected = style == chosen;
        parts.select->setChecked(selected);
        parts.radio->setPixmap(SymbolIcon::pixmap(selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
                                                  14, selected ? Theme::primary() : Theme::onSurfaceMuted(), 2));
    }
}

// Handles five presentations: the name alert, the sign-in sheet, the manage-account sheet, the
// link-conflict alert and the phone sheet. Each one is presented when its flag is set and it is
// not yet shown, and closed when its flag is clear and it is shown. While no SheetHost is found,
// nothing changes and the flags wait for a later pass.
void SettingsPage::syncPresentations()
{
    // Presenting or closing changes flags that call back here; one pass at a time.
    if (m_syncing)
        return;
    m_syncing = true;
    SheetHost *host = SheetHost::of(this);
    // The last host found is kept, so closePresented can still reach it.
    if (host)
        m_host = host;
    AccountLinkingModel &linking = m_model->linking();
    if (host) {
        if (m_model->editingName() && !m_nameAlert) {
            m_nameAlert = new DisplayNameAlert(*m_model);
            // Dismissing the alert from the host cancels the edit, which keeps the model's flag
            // and the alert in step. Focus then moves into the name field.
            host->present(m_nameAlert, QSize(DisplayNameAlert::alertWidth, 0), [this] { m_model->cancelEditName(); });
            m_nameAlert->field()->setFocus();
        } else if (!m_model->editingName() && m_nameAlert) {
            host->close(m_nameAlert);
            m_nameAlert = nullptr;
        }

        if (m_model->showingSignInSheet() && !m_signInSheet) {
            QPointer<SettingsModel> model(m_model);
            // LoginView's own dismissal reaches the model through a QPointer and does nothing if
            // the model is gone.
            m_signInSheet = new LoginView(m_appState, m_authSession, m_authManager, [model] {
                if (model)
                    model->setShowingSignInSheet(false);
            });
            host->present(m_signInSheet, QSize(480, 560), [this] { m_model->setShowingSignInSheet(false); });
        } else if (!m_model->showingSignInSheet() && m_signInSheet) {
            host->close(m_signInSheet);
            m_signInSheet = nullptr;
        }

        if (m_model->showingManageAccount() && !m_manageSheet) {
            m_manageSheet = new ManageAccountSheet(linking);
            connect(m_manageSheet, &ManageAccountSheet::closeClicked, this, [this] { m_model->setShowingManageAccount(false); });
            host->present(m_manageSheet, QSize(ManageAccountSheet::sheetWidth, ManageAccountSheet::sheetHeight),
                          [this] { m_model->setShowingManageAccount(false); });
        } else if (!m_model->showingManageAccount() && m_manageSheet) {
            host->close(m_manageSheet);
            m_manageSheet = nullptr;
        }

        // The alert and the phone sheet belong to the manage-account sheet: they show over it.
        const bool alert = linking.showLinkConflictAlert() && m_manageSheet;
        // The alert requires an open manage sheet. Because it is handled after that sheet, closing
        // the manage sheet also closes the alert and the phone sheet in the same pass.
        if (alert && !m_conflictAlert) {
            QPointer<AccountLinkingModel> weak(&linking);
            // The alert's only button has the cancel role. It acknowledges the conflict through a
            // QPointer and does nothing if the linking model is gone.
            SheetHost::AlertButton ok{P::linkConflictButton, SheetHost::AlertButton::Role::cancel, [weak] {
                                          if (weak)
                                              weak->acknowledgeConflict();
                                      }};
            m_conflictAlert = host->alert(P::linkConflictTitle(linking.conflictProvider()),
                                          P::linkConflictMessage(linking.conflictProvider()), {ok});
        } else if (!alert && m_conflictAlert) {
            // The alert is closed only while the host still presents it, and the pointer is
            // cleared either way.
            if (host->isPresenting(m_conflictAlert))
                host->close(m_conflictAlert);
            m_conflictAlert = nullptr;
        }

        const bool phone = linking.showBindPhoneSheet() && m_manageSheet;
        if (phone && !m_phoneSheet) {
            QPointer<AccountLinkingModel> weak(&linking);
            m_phoneSheet = new PhoneBindSheet(&m_authSession, [weak] {
                if (weak)
                    weak->phoneSheetDone();
            });
            PhoneBindSheet *sheet = m_phoneSheet;
            // A dismissal from the host goes through the sheet's own model close. The lambda
            // captures the sheet's raw pointer.
            host->present(sheet, QSize(PhoneBindSheet::sheetWidth, 0), [sheet] { sheet->model().close(); });
        } else if (!phone && m_phoneSheet) {
            host->close(m_phoneSheet);
            m_phoneSheet = nullptr;
        }
    }
    m_syncing = false;
}

void SettingsPage::closePresented()
{
    // Uses the host stored by syncPresentations. If none was ever found, nothing was presented and
    // there is nothing to close.
    SheetHost *host = m_host;
    if (!host)
        return;
    // Closes the phone sheet and the conflict alert before the manage sheet they sit over, then
    // the sign-in sheet and the name alert. Entries that are null or no longer presented are
    // skipped.
    for (QWidget *sheet : {static_cast<QWidget *>(m_phoneSheet.data()), m_conflictAlert.data(),
                           static_cast<QWidget *>(m_manageSheet.data()), static_cast<QWidget *>(m_signInSheet.data()),
                           static_cast<QWidget *>(m_nameAlert.data())})
        if (sheet && host->isPresenting(sheet))
            host->close(sheet);
}
