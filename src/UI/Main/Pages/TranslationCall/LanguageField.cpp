#include "UI/Main/Pages/TranslationCall/LanguageField.h"

#include "UI/Common/Theme.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Main/Pages/TranslationCall/MenuFaceButton.h"
#include "UI/Main/Pages/TranslationCall/TranslationLanguages.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

LanguageField::LanguageField(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_face(new MenuFaceButton({Theme::bodyMd(), Theme::onSurface(), 11, Theme::inputBackground(),
                                 QColor(), 16, 6, true},
                                this))
    , m_menu(new QMenu(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::labelMd());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Theme::outline());
    m_label->setPalette(palette);
    m_face->setFixedHeight(44);
    m_face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_face->setMenu(m_menu);
    m_face->setAccessibleName(label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_label);
    column->addWidget(m_face);
    rebuildMenu();
}

void LanguageField::setCode(const QString &code)
{
    if (m_code == code && !m_face->text().isEmpty())
        return;
    m_code = code;
    m_face->setText(currentName());
    rebuildMenu();
}

QString LanguageField::currentName() const { return languageName(m_code); }

void LanguageField::rebuildMenu()
{
    // Built once; later only the mark moves. (A choice changes the code from inside the chosen
    // entry's own signal: its action must not be deleted then.)
    if (m_menu->actions().isEmpty()) {
        // A choice of one: the current language is the checked entry to assistive technology.
        auto *choices = new QActionGroup(m_menu);
        choices->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (const TLanguage &language : translationLanguages()) {
            QAction *action = m_menu->addAction(language.name);
            action->setData(language.code);
            action->setCheckable(true);
            choices->addAction(action);
            const QString code = language.code;
            connect(action, &QAction::triggered, this, [this, code] { Q_EMIT codePicked(code); });
        }
    }
    // The mark only for an exact code; a code the list lacks marks nothing.
    for (QAction *action : m_menu->actions()) {
        const bool current = action->data().toString() == m_code;
        action->setChecked(current);
        action->setIcon(current ? SymbolIcon::icon(QStringLiteral("checkmark")) : QIcon());
    }
}
