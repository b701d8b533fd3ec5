/*
 * Builds and runs the chord capture dialog. The constructor creates the model as a child and takes
 * the modifier source. It lays out the widgets once in build, then redraws them from the model in
 * refresh each time the model emits changed. The source is connected to the model only between
 * show and hide, so flags reach handleFlags only while the sheet is on screen. The buttons, Escape
 * and the close button all route to the model, whose callbacks let the host close the sheet.
 */
#include "UI/Common/HotkeyCaptureSheet.h"

#include "Platform/InAppModifierSource.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/KeyboardCluster.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor accentGreen = QColor::fromRgbF(0.133f, 0.773f, 0.369f);
// Taken off the sheet's side margins in build and added back to the hint and chord rows, so those
// rows keep the full 48-pixel inset.
constexpr int clusterOverhang = 24;

// Copies the base font and overrides only pixel size and weight, so the family and other
// attributes follow the dialog font.
QFont pixelFont(const QFont &base, int px, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// Plain text format stops characters in the strings from being read as rich text markup.
QLabel *makeLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Sets only WindowText, the role a QLabel draws its text in; all other roles stay inherited.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}
} // namespace

HotkeyCaptureSheet::HotkeyCaptureSheet(HotkeyRole role, CommitMode commitMode,
                                       HotkeyCaptureSheetModel::SaveHandler onSave, std::function<void()> onCancel,
                                       QWidget *parent)
    : HotkeyCaptureSheet(role, commitMode, std::move(onSave), std::move(onCancel),
                         std::make_unique<InAppModifierSource>(ModifierKeyMap::fromDefaults(UserDefaults::standard())),
                         parent)
{
}

HotkeyCaptureSheet::HotkeyCaptureSheet(HotkeyRole role, CommitMode commitMode,
                                       HotkeyCaptureSheetModel::SaveHandler onSave, std::function<void()> onCancel,
                                       std::unique_ptr<ModifierSource> source, QWidget *parent)
    : QDialog(parent)
    , m_model(new HotkeyCaptureSheetModel(role, commitMode, std::move(onSave), std::move(onCancel), this))
    , m_source(std::move(source))
{
    setModal(true);
    // Its title names the dialog: in the window's title bar and to a screen reader.
    setWindowTitle(HotkeyCaptureSheetModel::titleText());
    // build must run before refresh, which writes into the labels and clusters that build creates;
    // the first refresh draws the model's starting state.
    build();
    connect(m_model, &HotkeyCaptureSheetModel::changed, this, &HotkeyCaptureSheet::refresh);
    refresh();
}

HotkeyCaptureSheet::~HotkeyCaptureSheet()
{
    // Disconnects and stops the source if the sheet is destroyed while still shown, before
    // m_source itself is destroyed.
    removeMonitor();
}

void HotkeyCaptureSheet::build()
{
    setFixedWidth(620);
    setAutoFillBackground(true);
    // The placeholder colour serves as the secondary text colour for the plus sign, the hints and
    // the waiting text.
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    // The two clusters are wider than the space inside the 48-pixel inset; like the rest of the
    // sheet they stay centred and reach into the inset, so only they get the narrower margin.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(48 - clusterOverhang, 48, 48 - clusterOverhang, 48);
    stack->setSpacing(26);
    stack->setAlignment(Qt::AlignHCenter);

    auto *title = makeLabel(HotkeyCaptureSheetModel::titleText(), pixelFont(font(), 26, QFont::Bold), this);
    title->setObjectName(QStringLiteral("title"));
    stack->addWidget(title);

    auto *clusters = new QHBoxLayout;
    clusters->setSpacing(36);
    clusters->addStretch();
    m_leftCluster = new KeyboardCluster(KeyboardCluster::Side::left, this);
    clusters->addWidget(m_leftCluster);
    auto *plus = makeLabel(QStringLiteral("+"), pixelFont(font(), 22, QFont::DemiBold), this);
    setTextColor(plus, secondary);
    clusters->addWidget(plus);
    m_rightCluster = new KeyboardCluster(KeyboardCluster::Side::right, this);
    clusters->addWidget(m_rightCluster);
    clusters->addStretch();
    stack->addLayout(clusters);

    auto *hints = new QVBoxLayout;
    hints->setSpacing(6);
    // For example, 24 px of sheet margin plus 40 px here puts the hints 64 px from each edge of
    // the sheet.
    hints->setContentsMargins(16 + clusterOverhang, 0, 16 + clusterOverhang, 0);
    for (const QString &hint : m_model->hints()) {
        auto *label = makeLabel(hint, pixelFont(font(), 14, QFont::Normal), this);
        label->setObjectName(QStringLiteral("hint"));
        label->setWordWrap(true);
        setTextColor(label, secondary);
        hints->addWidget(label);
    }
    stack->addLayout(hints);

    auto *chordBlock = new QWidget(this);
    // Its two stretches centre whichever labels are visible, within a height of at least 72 px.
    chordBlock->setMinimumHeight(72);
    auto *chordStack = new QVBoxLayout(chordBlock);
    chordStack->setContentsMargins(clusterOverhang, 0, clusterOverhang, 0);
    chordStack->setSpacing(8);
    chordStack->addStretch();
    m_waitingLabel = makeLabel(HotkeyCaptureSheetModel::waitingText(), pixelFont(font(), 16, QFont::Normal), chordBlock);
    m_waitingLabel->setObjectName(QStringLiteral("waiting"));
    setTextColor(m_waitingLabel, secondary);
    m_chordLabel = makeLabel(QString(), pixelFont(font(), 30, QFont::Bold), chordBlock);
    m_chordLabel->setObjectName(QStringLiteral("chord"));
    setTextColor(m_chordLabel, accentGreen);
    m_messageLabel = makeLabel(QString(), pixelFont(font(), 13, QFont::Normal), chordBlock);
    m_messageLabel->setObjectName(QStringLiteral("message"));
    m_messageLabel->setWordWrap(true);
    setTextColor(m_messageLabel, QColor(255, 149, 0));
    chordStack->addWidget(m_waitingLabel);
    chordStack->addWidget(m_chordLabel);
    chordStack->addWidget(m_messageLabel);
    chordStack->addStretch();
    stack->addWidget(chordBlock);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch();
    auto *cancel = new QPushButton(HotkeyCaptureSheetModel::cancelText(), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // With autoDefault off on both buttons, neither becomes the dialog's default, so Return does
    // not trigger them.
    cancel->setAutoDefault(false);
    cancel->setMinimumHeight(32);
    connect(cancel, &QPushButton::clicked, m_model, &HotkeyCaptureSheetModel::cancel);
    buttons->addWidget(cancel);
    // Only manual mode gets a save button. Otherwise m_saveButton stays null, and refresh checks
    // for that.
    if (m_model->commitMode() == CommitMode::manual) {
        m_saveButton = new QPushButton(HotkeyCaptureSheetModel::saveText(), this);
        m_saveButton->setObjectName(QStringLiteral("save"));
        m_saveButton->setAutoDefault(false);
        m_saveButton->setMinimumHeight(32);
        // The disabled state uses the accent colour at alpha 90 and white at alpha 200, written as
        // #AARRGGBB through HexArgb.
        m_saveButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                                                   " padding: 4px 16px; }"
                                                   "QPushButton:disabled { background: %2; color: %3; }")
                                        .arg(accentGreen.name(), QColor(accentGreen.red(), accentGreen.green(),
                                                                        accentGreen.blue(), 90).name(QColor::HexArgb),
                                             QColor(255, 255, 255, 200).name(QColor::HexArgb)));
        connect(m_saveButton, &QPushButton::clicked, m_model, &HotkeyCaptureSheetModel::save);
        buttons->addWidget(m_saveButton);
    }
    buttons->addStretch();
    stack->addLayout(buttons);
}

void HotkeyCaptureSheet::refresh()
{
    // Both clusters light the keys held right now, while the chord label shows the held chord, or
    // the peak after release.
    const HotkeySpec live = m_model->live();
    m_leftCluster->setLive(live);
    m_rightCluster->setLive(live);
    const bool waiting = m_model->isWaiting();
    m_waitingLabel->setVisible(waiting);
    m_chordLabel->setVisible(!waiting);
    m_chordLabel->setText(m_model->shownChord().displayName());
    // No message is shown while waiting, so an empty chord never raises one.
    const std::optional<QString> message = waiting ? std::nullopt : m_model->validationMessage();
    m_messageLabel->setVisible(message.has_value());
    m_messageLabel->setText(message.value_or(QString()));
    // A wrapped message needs its full height; the sheet grows rather than clipping it.
    if (message)
        m_messageLabel->setMinimumHeight(m_messageLabel->heightForWidth(width() - 2 * 48));
    // While shown, adjustSize lets the fixed-width sheet change its height to fit the content.
    if (isVisible())
        adjustSize();
    if (m_saveButton)
        m_saveButton->setEnabled(!m_model->saveDisabled());
}

void HotkeyCaptureSheet::reject()
{
    // The host closes the sheet from its cancel callback; a close it starts from there ends here.
    if (m_inCancel) {
        QDialog::reject();
        return;
    }
    // The flag marks that the cancel callback is running. A reject reached from inside it goes
    // straight to QDialog::reject instead of calling cancel again.
    m_inCancel = true;
    // The callback may delete the sheet; the QPointer tells whether the flag can still be written.
    QPointer<HotkeyCaptureSheet> self(this);
    m_model->cancel();
    if (self)
        m_inCancel = false;
}

void HotkeyCaptureSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Monitoring starts after the base show handling.
    installMonitor();
}

void HotkeyCaptureSheet::hideEvent(QHideEvent *event)
{
    // Stopped before the base hide handling, so no more flags reach the model once the sheet is
    // hidden.
    removeMonitor();
    QDialog::hideEvent(event);
}

void HotkeyCaptureSheet::installMonitor()
{
    // Skips the connect when already monitoring or when there is no source. m_monitoring keeps
    // start()'s result.
    if (m_monitoring || !m_source)
        return;
    connect(m_source.get(), &ModifierSource::flagsChanged, m_model, &HotkeyCaptureSheetModel::handleFlags);
    m_monitoring = m_source->start();
}

void HotkeyCaptureSheet::removeMonitor()
{
    if (!m_source)
        return;
    // Drops every connection from the source to the model, however many times installMonitor made
    // one.
    m_source->disconnect(m_model);
    m_source->stop();
    m_monitoring = false;
}
