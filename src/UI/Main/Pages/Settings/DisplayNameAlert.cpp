/*
 * Builds the display-name alert as one centred column: title, message, a text field and three
 * full-width buttons. The field is filled from the model's draft, and every user edit is written
 * back to the model as it happens. Save and Return therefore both commit whatever the model
 * already holds. Reset and Cancel call the model directly. The widget keeps no state of its own
 * beyond its child pointers.
 */
#include "UI/Main/Pages/Settings/DisplayNameAlert.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Settings/SettingsModel.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

DisplayNameAlert::DisplayNameAlert(SettingsModel &model, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DisplayNameAlert"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 16);
    stack->setSpacing(10);
    QLabel *title = Theme::label(L("settings.account.edit_name"), Theme::font(15, QFont::DemiBold), Theme::onSurface(), this);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    QLabel *message = Theme::label(L("settings.account.edit_name_message"), Theme::font(12), Theme::onSurfaceMuted(), this, true);
    message->setAlignment(Qt::AlignHCenter);
    stack->addWidget(message);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("displayNameField"));
    m_field->setPlaceholderText(L("settings.account.name_placeholder"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(Theme::font(13));
    // The draft is whatever the model holds when the alert is built. Selecting it all means the
    // first keystroke replaces the whole name.
    m_field->setText(model.nameDraft());
    m_field->selectAll();
    stack->addWidget(m_field);

    // Shared styling for the three buttons. Each is parented to the alert, so Qt deletes it along
    // with the alert.
    auto make = [this](KitButton::Style style, const QString &text, const QColor &tint) {
        auto *button = new KitButton(style, text, this);
        button->setTint(tint);
        button->setFont(Theme::font(13, QFont::Medium));
        button->setFillsWidth(true);
        return button;
    };
    m_save = make(KitButton::Style::filled, L("settings.account.name_save"), Theme::primary());
    m_reset = make(KitButton::Style::outlined, L("settings.account.name_reset"), Theme::System::red());
    m_cancel = make(KitButton::Style::outlined, L("settings.account.name_cancel"), Theme::onSurfaceVariant());
    m_save->setObjectName(QStringLiteral("displayNameSave"));
    m_reset->setObjectName(QStringLiteral("displayNameReset"));
    m_cancel->setObjectName(QStringLiteral("displayNameCancel"));
    // The order added here is the order shown, top to bottom: Save, Reset, Cancel.
    for (QAbstractButton *button : {m_save, m_reset, m_cancel})
        stack->addWidget(button);

    // textEdited fires only for user edits, not for the setText above, so seeding the field does
    // not write back into the model.
    connect(m_field, &QLineEdit::textEdited, &model, &SettingsModel::setNameDraft);
    // Return behaves like Save. The draft is already current because of the connection above, so
    // saveName sees the typed text.
    connect(m_field, &QLineEdit::returnPressed, &model, &SettingsModel::saveName);
    connect(m_save, &QAbstractButton::clicked, &model, &SettingsModel::saveName);
    connect(m_reset, &QAbstractButton::clicked, &model, &SettingsModel::resetName);
    connect(m_cancel, &QAbstractButton::clicked, &model, &SettingsModel::cancelEditName);
}
