#pragma once
#include "Models/OutboundPlan.h"
#include "Models/ReferenceDate.h"
#include "UI/Common/PaintedTitle.h"
#include "UI/Main/Pages/Chat/PlanItem.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class EditableField;
class PhoneNumberInput;
class QActionGroup;
class QLabel;
class QToolButton;
class WhenToCallPicker;

// The confirm button of the card: a rounded blue button, pale while the card cannot be confirmed;
// while the confirmation runs it shows a spinner and "Scheduling…" at full colour, disabled.
class CardConfirmButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    explicit CardConfirmButton(QWidget *parent = nullptr);
    void setState(bool canConfirm, bool submitting);
    bool canConfirm() const { return m_canConfirm; }
    bool isSubmitting() const { return m_submitting; }
    QSize sizeHint() const override;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void updateSpinner();
    // The glyph's size and the title's place, the two centred together.
    int glyphSize() const { return m_submitting ? 12 : 11; }
    QRectF titleRect() const;
    bool m_canConfirm = false;
    bool m_submitting = false;
    int m_spinnerTimer = 0;
    int m_spinnerStep = 0;
};

// The proposed-call card of the planning chat: the plan's rows to check and correct, the number
// to call, the user's own number when the plan needs it, when to call, and the confirm button;
// once confirmed, a footer instead of the inputs. The card shows one PlanItem and keeps nothing
// of its own beyond the inputs' first reading: every change leaves through a callback, the owner
// updates the item and hands it back with setItem(), which updates the widgets in place.
class InlineTaskCard final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const OutboundPlan &)> onPlanEdit;      // a whole copy, one field changed
        std::function<void(const QString &)> onPhoneEdit;          // "<code> <digits>"
        std::function<void(const QString &)> onUserPhoneEdit;      // same form
        std::function<void(const std::optional<ReferenceDate> &)> onScheduleEdit;
        std::function<void()> onConfirm;                           // returns at once
    };

    // The call languages offered, in menu order.
    struct CallLanguage {
        QString code;
        QString label;
    };
    static const QList<CallLanguage> &callLanguages();

    static constexpr int kMaximumWidth = 580;

    InlineTaskCard(const PlanItem &item, Callbacks callbacks, QWidget *parent = nullptr);
    ~InlineTaskCard() override;

    const PlanItem &item() const { return m_item; }
    void setItem(const PlanItem &item);

    // The parts, for tests.
    EditableField *callingField() const { return m_calling; }
    EditableField *toDoField() const { return m_toDo; }
    EditableField *notesField() const { return m_notes; }
    QToolButton *languageButton() const { return m_languageButton; }
    QActionGroup *languageActions() const { return m_languageGroup; }
    QWidget *contingencyRow() const { return m_contingencyRow; }
    QLabel *contingencyLabel() const { return m_contingency; }
    // The dividers after "Calling", "To do", "In" and "Notes".
    QList<QWidget *> rowDividers() const { return m_dividers; }
    QLabel *narrativeLabel() const { return m_narrative; }
    QWidget *inputsSection() const { return m_inputs; }
    QWidget *userPhoneBlock() const { return m_userPhoneBlock; }
    QLabel *purposeLabel() const { return m_purpose; }
    PhoneNumberInput *phoneInput() const { return m_phone; }
    PhoneNumberInput *userPhoneInput() const { return m_userPhone; }
    WhenToCallPicker *whenToCallPicker() const { return m_picker; }
    QWidget *errorLine() const { return m_errorLine; }
    QLabel *errorLabel() const { return m_errorText; }
    QLabel *warningLabel() const { return m_warning; }
    QWidget *actionRow() const { return m_actions; }
    CardConfirmButton *confirmButton() const { return m_confirm; }
    QWidget *confirmedFooter() const { return m_footer; }
    QLabel *headerHint() const { return m_hint; }
    QWidget *scheduledBadge() const { return m_scheduled; }

    // The editable plan rows.
    enum class Row { calling, toDo, notes };

    // The tryFirst texts of the plan's contingencies joined by " / "; absent without contingencies.
    static std::optional<QString> contingencyLine(const OutboundPlan &plan);
    // Why the user's own number is asked for: the plan's purpose, trimmed, else the default text.
    static QString userPhonePurposeText(const OutboundPlan &plan);
    // A copy of the plan with the row's one field set to `text`, or removed when `text` is empty.
    // "To do" edits the objective when the plan has one, else the goal.
    static OutboundPlan commitRow(const OutboundPlan &plan, Row row, const QString &text);
    // The text shown when the card cannot be confirmed, absent when it can: the unsupported-code
    // text for a number held for its code, else the digit count of the number to call.
    static std::optional<QString> warningText(const PlanItem &item);
    static bool canConfirm(const PlanItem &item);
    // The language the menu selects: the plan's in lower case, "en" without one.
    static QString selectedLanguage(const OutboundPlan &plan);
    static QString rowText(const OutboundPlan &plan, Row row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildPlanSection();
    QWidget *buildInputs();
    QWidget *buildActions();
    QWidget *buildFooter();
    QWidget *editableRow(const QString &label, Row row, const QString &placeholder, EditableField *&field);
    QWidget *languagePickerRow();
    QWidget *readOnlyRow(const QString &label);
    void commit(Row row, const QString &text);
    void pickLanguage(const QString &code);
    void writePhone(const QString &phone);
    void writeUserPhone(const QString &phone);
    void refresh();
    void refreshPlanRows();
    void refreshValidity();

    PlanItem m_item;
    Callbacks m_callbacks;
    QWidget *m_planSection = nullptr;
    EditableField *m_calling = nullptr;
    EditableField *m_toDo = nullptr;
    EditableField *m_notes = nullptr;
    QToolButton *m_languageButton = nullptr;
    QActionGroup *m_languageGroup = nullptr;
    QWidget *m_contingencyRow = nullptr;
    QLabel *m_contingency = nullptr;
    QList<QWidget *> m_dividers;
    QLabel *m_narrative = nullptr;
    QWidget *m_inputs = nullptr;
    QWidget *m_userPhoneBlock = nullptr;
    QLabel *m_purpose = nullptr;
    PhoneNumberInput *m_phone = nullptr;
    PhoneNumberInput *m_userPhone = nullptr;
    WhenToCallPicker *m_picker = nullptr;
    QWidget *m_errorLine = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_actions = nullptr;
    CardConfirmButton *m_confirm = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_scheduled = nullptr;
};
