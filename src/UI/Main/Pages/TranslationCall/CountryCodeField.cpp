/*
 * A prefix picker: a fixed 110×52 menu face whose menu holds one checkable entry per given code.
 * Picking an entry only emits codePicked. The face text and the check mark change when setCode is
 * called, so the owner has to feed the picked code back.
 */
#include "UI/Main/Pages/TranslationCall/CountryCodeField.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/TranslationCall/MenuFaceButton.h"

#include <QActionGroup>
#include <QMenu>
#include <QVBoxLayout>

CountryCodeField::CountryCodeField(QStringList codes, QWidget *parent)
    : QWidget(parent)
    , m_face(new MenuFaceButton({Theme::font(18, QFont::DemiBold), Theme::onSurface(), 10,
                                 Theme::surfaceContainerLowest(),
                                 Theme::withAlpha(Theme::outlineVariant(), 0.5), 16, 6, false},
                                this))
    , m_menu(new QMenu(this))
{
    m_face->setFixedSize(110, 52);
    m_face->setMenu(m_menu);
    m_face->setAccessibleName(QStringLiteral("Country code"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_face);
    setFixedSize(110, 52);
    // A choice of one: the current code is the checked entry, marked as the language menu marks its.
    auto *choices = new QActionGroup(m_menu);
    choices->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // Each entry carries its code as data for setCode to match, and the lambda captures that code
    // by value.
    for (const QString &code : std::as_const(codes)) {
        QAction *action = m_menu->addAction(code);
        action->setData(code);
        action->setCheckable(true);
        choices->addAction(action);
        connect(action, &QAction::triggered, this, [this, code] { Q_EMIT codePicked(code); });
    }
}

// A code missing from the list still shows on the face, but it marks no entry.
void CountryCodeField::setCode(const QString &code)
{
    m_code = code;
    m_face->setText(code);
    m_face->update();
    for (QAction *action : m_menu->actions()) {
        const bool current = action->data().toString() == code;
        action->setChecked(current);
        action->setIcon(current ? SymbolIcon::icon(QStringLiteral("checkmark")) : QIcon());
    }
}
