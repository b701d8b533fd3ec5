#include "UI/MenuBar/TranslateCard.h"

#include "Models/Language.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/MenuBar/CardParts.h"
#include "Utilities/L10n.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

TranslateCard::TranslateCard(QColor modeColor, QWidget *parent)
    : CardFrame(TranscriptionMode::translate, parent)
    , m_modeColor(std::move(modeColor))
    , m_selectArea(new QWidget(this))
    , m_status(CardParts::makeStatusIcon(m_selectArea))
    , m_title(CardParts::makeTitle(TranscriptionModes::displayName(TranscriptionMode::translate), m_selectArea))
    , m_remainingLabel(CardParts::makeRemaining(m_selectArea))
    , m_description(CardParts::makeDescription(TranscriptionModes::description(TranscriptionMode::translate),
                                               m_selectArea))
    , m_languageButton(new QToolButton(this))
    , m_menu(new QMenu(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    // The select area: a chromeless button made of the status symbol and the texts.
    m_selectArea->setCursor(Qt::PointingHandCursor);
    auto *areaRow = new QHBoxLayout(m_selectArea);
    areaRow->setContentsMargins(0, 0, 0, 0);
    areaRow->setSpacing(10);
    areaRow->addWidget(m_status, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_remainingLabel);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    column->addWidget(m_description);
    areaRow->addLayout(column, 1);
    row->addWidget(m_selectArea, 1);

    // The target-language menu, shown as a plain text button at its ideal size. It opens on the
    // press, as a menu button does; the menu is not attached to the button, whose "show menu"
    // action for assistive technology would then do nothing: pressing it opens the menu.
    m_languageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_languageButton->setAutoRaise(true);
    m_languageButton->setFont(SurfaceStyle::font(11, QFont::DemiBold));
    m_languageButton->setCursor(Qt::PointingHandCursor);
    m_languageButton->setFocusPolicy(Qt::TabFocus);
    m_languageButton->setAccessibleName(L("menu.translate_target"));
    connect(m_languageButton, &QToolButton::pressed, this, &TranslateCard::openMenu);
    m_languageButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; color: %1; }"
                       "QToolButton::menu-indicator { image: none; width: 0px; }")
            .arg(m_modeColor.name())
        + QStringLiteral("QToolButton:focus { border: 1px solid palette(highlight); border-radius: 4px; }"));
    m_languageButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_languageButton, 0, Qt::AlignVCenter);

    buildMenu();
    connect(m_menu, &QMenu::triggered, this, [this](QAction *action) {
        Q_EMIT targetLanguageChosen(action->data().toString());
    });
    setTargetLanguage(QStringLiteral("en"));
    updateStatusIcon();
    connect(this, &QAbstractButton::clicked, this, &TranslateCard::activated);
}

void TranslateCard::openMenu()
{
    // The menu takes the pointer and keyboard from here on; the button must not stay pressed.
    m_languageButton->setDown(false);
    QAction *current = nullptr;
    for (QAction *action : m_menu->actions())
        if (action->isChecked())
            current = action;
    m_menu->popup(m_languageButton->mapToGlobal(QPoint(0, m_languageButton->height())), current);
    if (current)
        m_menu->setActiveAction(current);
}

bool TranslateCard::hitButton(const QPoint &pos) const
{
    return m_selectArea->geometry().contains(pos);
}

void TranslateCard::setRemainingText(const std::optional<QString> &text)
{
    m_remaining = text;
    CardParts::showRemaining(m_remainingLabel, text);
}

void TranslateCard::setTargetLanguage(const QString &code)
{
    m_targetLanguage = code;
    m_languageButton->setText(CardStyle::languageMenuLabel(code));
    // Named by what it picks and the language it shows, as the other pickers are.
    m_languageButton->setAccessibleName(L("menu.translate_target") + QStringLiteral(", ") + CardStyle::languageName(code));
    updateMenuChecks();
}

QString TranslateCard::statusSymbol() const
{
    return m_status->property("symbol").toString();
}

// The items are made once (the table is fixed); a change of language only moves the check, so an
// item is never deleted while it reports its own choice.
void TranslateCard::buildMenu()
{
    // One exclusive group: the current language is the checked item to assistive technology, and
    // still carries the check mark symbol on screen.
    auto *choices = new QActionGroup(m_menu);
    choices->setExclusive(true);
    for (const Language &language : Language::supportedTargets()) {
        QAction *action = m_menu->addAction(language.name);
        action->setData(language.code);
        action->setCheckable(true);
        choices->addAction(action);
    }
}

void TranslateCard::updateMenuChecks()
{
    const QIcon check = SymbolIcon::icon(QStringLiteral("checkmark"));
    for (QAction *action : m_menu->actions()) {
        const bool current = action->data().toString() == m_targetLanguage;
        action->setChecked(current);
        action->setIcon(current ? check : QIcon());
    }
}

void TranslateCard::selectionChanged()
{
    updateStatusIcon();
}

void TranslateCard::changeEvent(QEvent *event)
{
    CardFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        CardParts::showRemaining(m_remainingLabel, m_remaining);
}

void TranslateCard::updateStatusIcon()
{
    CardParts::showStatus(m_status, isSelected(), m_modeColor);
}
