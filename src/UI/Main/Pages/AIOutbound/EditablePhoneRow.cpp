/*
 * Edits the phone number of a call task in place. The typed text lives in TaskDetailModel. edited
 * filters each user edit, writes it to the model, and rewrites the field only when filtering
 * changed what shows. setTask records the stored number, and showNumber redraws the field from the
 * model. The redial button shows only when showsPhoneRedial accepts the edit against the stored
 * number, and its click goes straight to the model.
 */
#include "UI/Main/Pages/AIOutbound/EditablePhoneRow.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/DetailRowList.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace TaskDetailTexts;

EditablePhoneRow::EditablePhoneRow(TaskDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("phoneRow"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    QLabel *label = Theme::label(L("电话号码"), Theme::font(12), Theme::outline(), this);
    label->setFixedWidth(DetailRowList::kBriefLabelWidth);
    line->addWidget(label, 0, Qt::AlignVCenter);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("phoneField"));
    m_field->setFont(Theme::font(13, QFont::DemiBold));
    m_field->setMaximumWidth(220);
    m_field->setPlaceholderText(QString());
    m_field->setAccessibleName(label->text());
    label->setBuddy(m_field);
    // textEdited fires only for the user's edits, not for setText, so the field rewrites below do
    // not call back into edited.
    connect(m_field, &QLineEdit::textEdited, this, &EditablePhoneRow::edited);
    line->addWidget(m_field, 1, Qt::AlignVCenter);

    m_redial = new KitButton(KitButton::Style::filled, L("修改并重拨"), this);
    m_redial->setObjectName(QStringLiteral("phoneRedial"));
    m_redial->setFont(Theme::font(11, QFont::DemiBold));
    m_redial->setSymbol(QStringLiteral("phone.arrow.up.right.fill"), 11);
    m_redial->setSymbolGap(4);
    m_redial->setCornerRadius(-1);
    m_redial->setPadding(QMargins(10, 6, 10, 6));
    // Tab reaches it; a click leaves the focus in the number field.
    m_redial->setFocusPolicy(Qt::TabFocus);
    m_redial->hide();
    // The model does the work: the store update it makes replaces this row only later.
    connect(m_redial, &QAbstractButton::clicked, &m_model, &TaskDetailModel::redialWithEditedNumber);
    line->addWidget(m_redial, 0, Qt::AlignVCenter);
    line->addStretch(1);
}

void EditablePhoneRow::setTask(const OutboundTask &task)
{
    // m_stored is refreshed on every update, so the redial check always compares against the
    // latest stored number.
    m_stored = task.phoneNumber;
    // The field starts from the stored number the first time it shows.
    if (!m_seen) {
        m_seen = true;
        // An edit already in the model is kept; only an empty one is seeded with the stored
        // number.
        if (m_model.phoneEdit().isEmpty())
            m_model.setPhoneEdit(m_stored);
    }
    showNumber();
}

void EditablePhoneRow::edited(const QString &text)
{
    const QString filtered = filterPhoneInput(text);
    // The cursor stays after the same kept characters it followed.
    const int cursor = int(filterPhoneInput(text.left(m_field->cursorPosition())).size());
    m_model.setPhoneEdit(filtered);
    const QString shown = phoneFieldText(filtered, m_stored);
    // Skipping setText when filtering changed nothing leaves the cursor exactly where the user put
    // it.
    if (m_field->text() != shown) {
        m_field->setText(shown);
        // An empty edit has no kept characters to follow, so the cursor goes to the end of
        // whatever phoneFieldText shows.
        m_field->setCursorPosition(filtered.isEmpty() ? int(shown.size()) : cursor);
    }
    m_redial->setVisible(showsPhoneRedial(filtered, m_stored));
}

void EditablePhoneRow::showNumber()
{
    const QString shown = phoneFieldText(m_model.phoneEdit(), m_stored);
    if (m_field->text() != shown) {
        const int cursor = m_field->cursorPosition();
        m_field->setText(shown);
        // Clamped so that a shorter text coming from the store cannot leave the cursor past its
        // end.
        m_field->setCursorPosition(std::min(cursor, int(shown.size())));
    }
    m_redial->setVisible(showsPhoneRedial(m_model.phoneEdit(), m_stored));
}
