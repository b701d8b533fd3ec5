#include "UI/MenuBar/TranslateCard.h"

#include "Models/Language.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/MenuBar/CardParts.h"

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
    m_selectArea->installEventFilter(this);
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

    // The target-language menu, shown as a plain text button at its ideal size.
    m_languageButton->setPopupMode(QToolButton::InstantPopup);
    m_languageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_languageButton->setAutoRaise(true);
    m_languageButton->setMenu(m_menu);
    m_languageButton->setFont(SurfaceStyle::font(11, QFont::DemiBold));
    m_languageButton->setCursor(Qt::PointingHandCursor);
    m_languageButton->setFocusPolicy(Qt::NoFocus);
    m_languageButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; color: %1; }"
                       "QToolButton::menu-indicator { image: none; width: 0px; }")
            .arg(m_modeColor.name()));
    m_languageButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_languageButton, 0, Qt::AlignVCenter);

    connect(m_menu, &QMenu::triggered, this, [this](QAction *action) {
        Q_EMIT targetLanguageChosen(action->data().toString());
    });
    setTargetLanguage(QStringLiteral("en"));
    updateStatusIcon();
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
    rebuildMenu();
}

QString TranslateCard::statusSymbol() const
{
    return m_status->property("symbol").toString();
}

void TranslateCard::rebuildMenu()
{
    m_menu->clear();
    const QIcon check = SymbolIcon::icon(QStringLiteral("checkmark"));
    for (const Language &language : Language::supportedTargets()) {
        QAction *action = m_menu->addAction(language.name);
        action->setData(language.code);
        if (language.code == m_targetLanguage)
            action->setIcon(check);
    }
}

bool TranslateCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_selectArea) {
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && m_selectArea->rect().contains(mouse->position().toPoint()))
                Q_EMIT activated();
            return true;
        }
    }
    return CardFrame::eventFilter(watched, event);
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
