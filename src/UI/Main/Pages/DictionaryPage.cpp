/*
 * Builds the dictionary page from three cards (the input with its add button and counter, the
 * list, and the error banner) and keeps them in step with a DictionaryModel that it owns. Model
 * signals drive the refreshes: term changes rebuild rows with syncRows and then call
 * refreshControls, draft changes copy text back into the field, flag changes call refreshControls,
 * and error changes call refreshBanner. User actions flow the other way: typing, Return, the add
 * and delete buttons and Retry call the model's setDraft and start* methods, which check their own
 * guards. Rows live in m_rows in list order and are reused by key across changes.
 */
#include "UI/Main/Pages/DictionaryPage.h"

#include "UI/Common/CircleSymbolButton.h"
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/SoftDivider.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/PageScaffold.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Dictionary/DictionaryPresentation.h"
#include "UI/Main/Pages/VoiceInput/RoundedSurface.h"
#include "UI/RecordingPanel/ActivitySpinner.h"
#include "Utilities/L10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace P = DictionaryPresentation;

namespace {

constexpr int columnWidth = 760;

QLabel *makeSymbol(const QString &symbol, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcon::pixmap(symbol, pixelSize, colour, 2));
    label->setFixedSize(pixelSize, pixelSize);
    return label;
}

} // namespace

// Delegates with an empty Backend, which the model fills with the dictionary endpoint.
DictionaryPage::DictionaryPage(AppState &appState, QWidget *parent)
    : DictionaryPage(appState, DictionaryModel::Backend{}, parent)
{
}

DictionaryPage::DictionaryPage(AppState &appState, DictionaryModel::Backend backend, QWidget *parent)
    : QWidget(parent), m_model(new DictionaryModel(appState, std::move(backend), this))
{
    setObjectName(QStringLiteral("DictionaryPage"));
    const PageScaffold scaffold = PageScaffold::build(this, L("dictionary.title"), L("dictionary.subtitle"), columnWidth);
    QVBoxLayout *stack = scaffold.cards;
    // The cards appear top to bottom in this order: add card, list card, banner.
    stack->addWidget(buildAddCard());
    stack->addWidget(buildListCard());
    stack->addWidget(buildBanner());
    scaffold.finish();

    connect(m_model, &DictionaryModel::termsChanged, this, [this] {
        syncRows();
        refreshControls();
    });
    connect(m_model, &DictionaryModel::draftChanged, this, [this] {
        // Only differing text is written, so a draft the model merely echoes back does not reset
        // the field's cursor.
        if (m_input->text() != m_model->draft())
            m_input->setText(m_model->draft());
        refreshControls();
    });
    connect(m_model, &DictionaryModel::loadingChanged, this, &DictionaryPage::refreshControls);
    connect(m_model, &DictionaryModel::savingChanged, this, &DictionaryPage::refreshControls);
    connect(m_model, &DictionaryModel::loadedChanged, this, &DictionaryPage::refreshControls);
    connect(m_model, &DictionaryModel::errorMessageChanged, this, &DictionaryPage::refreshBanner);
    // These calls show the model's starting state before any signal arrives: no rows, the empty
    // view and a hidden banner.
    syncRows();
    refreshControls();
    refreshBanner();
}

DictionaryPage::~DictionaryPage() = default;

void DictionaryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every show calls appear. The model loads only while it has neither loaded nor started
    // loading.
    m_model->appear();
}

QWidget *DictionaryPage::buildAddCard()
{
    RoundedSurface *card = makeStandardCard(this);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_input = new QLineEdit(card);
    m_input->setObjectName(QStringLiteral("dictionaryInput"));
    m_input->setPlaceholderText(L("dictionary.input_placeholder"));
    // The placeholder doubles as the accessible name, so assistive tools announce the field even
    // when text is in it.
    m_input->setAccessibleName(m_input->placeholderText());
    m_input->setFont(Theme::font(14));
    m_input->setFrame(false);
    m_input->setTextMargins(12, 10, 12, 10);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 8px; color: %2; }")
                               .arg(Theme::surfaceContainer().name(), Theme::onSurface().name()));
    row->addWidget(m_input, 1);

    auto *add = new KitButton(KitButton::Style::filled, L("dictionary.add"), card);
    add->setObjectName(QStringLiteral("dictionaryAdd"));
    add->setTint(Theme::primaryContainer());
    add->setSymbol(QStringLiteral("plus"), 13);
    add->setFont(Theme::font(13, QFont::DemiBold));
    add->setPadding(QMargins(16, 0, 16, 0));
    add->setCornerRadius(8);
    add->setFixedHeight(38);
    m_add = add;
    row->addWidget(add);
    stack->addLayout(row);

    m_counter = Theme::label(QString(), Theme::bodySm(), Theme::onSurfaceMuted(), card);
    m_counter->setObjectName(QStringLiteral("dictionaryCounter"));
    stack->addWidget(m_counter);

    // textEdited fires only for user edits, not for setText, so writing the model's draft into the
    // field does not feed back into setDraft.
    connect(m_input, &QLineEdit::textEdited, m_model, &DictionaryModel::setDraft);
    // Return adds under the same guard as the button.
    connect(m_input, &QLineEdit::returnPressed, m_model, &DictionaryModel::startAdd);
    connect(m_add, &QAbstractButton::clicked, m_model, &DictionaryModel::startAdd);
    return card;
}

QWidget *DictionaryPage::buildListCard()
{
    RoundedSurface *card = makeStandardCard(this);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(24, 24, 24, 24);
    // The three views share one stacked widget, and refreshControls picks which one is current.
    m_listStates = new QStackedWidget(card);
    stack->addWidget(m_listStates);

    m_loadingRow = new QWidget(m_listStates);
    m_loadingRow->setObjectName(QStringLiteral("dictionaryLoading"));
    m_loadingRow->setMinimumHeight(80);
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->addStretch(1);
    auto *spinner = new ActivitySpinner(Theme::onSurfaceMuted(), m_loadingRow);
    spinner->setFixedSize(16, 16);
    loading->addWidget(spinner);
    loading->addWidget(Theme::label(L("dictionary.loading"), Theme::bodySm(), Theme::onSurfaceMuted(), m_loadingRow));
    loading->addStretch(1);
    m_listStates->addWidget(m_loadingRow);

    m_emptyState = new QWidget(m_listStates);
    m_emptyState->setObjectName(QStringLiteral("dictionaryEmpty"));
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 24, 0, 24);
    empty->setSpacing(12);
    empty->addWidget(makeSymbol(QStringLiteral("book.closed"), 28, Theme::onSurfaceMuted(), m_emptyState), 0,
                     Qt::AlignHCenter);
    QLabel *title = Theme::label(L("dictionary.empty.title"), Theme::font(14, QFont::DemiBold), Theme::onSurface(),
                                 m_emptyState);
    title->setAlignment(Qt::AlignHCenter);
    empty->addWidget(title);
    QLabel *body = Theme::label(L("dictionary.empty.body"), Theme::bodySm(), Theme::onSurfaceMuted(), m_emptyState, true);
    body->setAlignment(Qt::AlignHCenter);
    empty->addWidget(body);
    m_listStates->addWidget(m_emptyState);

    m_rowsHolder = new QWidget(m_listStates);
    m_rowsHolder->setObjectName(QStringLiteral("dictionaryRows"));
    // The rows sit in pairs: each term's row widget followed by its divider.
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_listStates->addWidget(m_rowsHolder);
    return card;
}

QWidget *DictionaryPage::buildBanner()
{
    // The banner starts visible as built; the constructor's refreshBanner hides it while there is
    // no error.
    auto *banner = new RoundedSurface(Theme::withAlpha(Theme::errorContainer(), 0.6), 12, this);
    banner->setObjectName(QStringLiteral("dictionaryErrorBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(makeSymbol(QStringLiteral("exclamationmark.triangle.fill"), 14, Theme::error(), banner));
    m_bannerText = Theme::label(QString(), Theme::bodySm(), Theme::error(), banner, true);
    m_bannerText->setObjectName(QStringLiteral("dictionaryErrorText"));
    row->addWidget(m_bannerText, 1);
    auto *retry = new KitButton(KitButton::Style::outlined, L("dictionary.retry"), banner);
    retry->setObjectName(QStringLiteral("dictionaryRetry"));
    retry->setFont(Theme::font(12));
    retry->setPadding(QMargins(10, 4, 10, 4));
    retry->setTint(Theme::onSurfaceVariant());
    m_retry = retry;
    row->addWidget(retry);
    // Retry starts a new load even while one runs; the model keeps only the newest answer.
    connect(m_retry, &QAbstractButton::clicked, m_model, &DictionaryModel::startLoad);
    m_banner = banner;
    return banner;
}

DictionaryPage::Row DictionaryPage::makeRow(const QString &key, const QString &term)
{
    Row row;
    row.key = key;
    // The row and its divider are children of the rows holder; syncRows places them in the layout.
    row.widget = new QWidget(m_rowsHolder);
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);
    auto *elided = new ElidedLabel(Theme::font(14), Theme::onSurface(), row.widget);
    // Long terms lose their middle so the start and end stay readable; syncRows puts the full text
    // in the tooltip.
    elided->setElideMode(Qt::ElideMiddle);
    row.term = elided;
    row.term->setText(term);
    row.term->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.term->setObjectName(QStringLiteral("dictionaryTerm"));
    row.term->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(row.term, 1);
    row.remove = new CircleSymbolButton(QStringLiteral("xmark"), 11, Theme::onSurfaceMuted(), Theme::surfaceContainer(),
                                        24, row.widget);
    row.remove->setObjectName(QStringLiteral("dictionaryDelete"));
    // One delete button per row: each is named by the term it removes.
    row.remove->setAccessibleName(P::deleteButtonName(term));
    line->addWidget(row.remove);
    row.divider = new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.4), m_rowsHolder);
    // The widget pointer is captured instead of the index at creation, because the row moves when
    // earlier terms are added or removed.
    QWidget *rowWidget = row.widget;
    connect(row.remove, &QAbstractButton::clicked, this, [this, rowWidget] {
        // The row's place now: rows follow the list, so it is the term's index.
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].widget == rowWidget) {
                m_model->startDelete(int(i));
                return;
            }
    });
    return row;
}

void DictionaryPage::syncRows()
{
    // Keys are the term with its occurrence number, so that a list the backend sends with a
    // repeated term still gets one row per entry.
    const QStringList terms = m_model->terms();
    QStringList keys;
    QHash<QString, int> seen;
    for (const QString &term : terms)
        keys << term + QChar(0) + QString::number(seen[term]++);

    QHash<QString, Row> existing;
    // Row holds only pointers, so copying one into the hash keeps the same widgets.
    for (Row &row : m_rows)
        existing.insert(row.key, row);
    std::vector<Row> next;
    next.reserve(std::size_t(terms.size()));
    for (qsizetype i = 0; i < terms.size(); ++i) {
        auto found = existing.find(keys[i]);
        // A match reuses the row and leaves the hash, so each old row serves at most one entry.
        if (found != existing.end()) {
            next.push_back(*found);
            existing.erase(found);
        } else {
            next.push_back(makeRow(keys[i], terms[i]));
        }
    }
    // Rows left over match no term. They are hidden at once and destroyed by the event loop after
    // the current handler returns.
    for (const Row &gone : std::as_const(existing)) {
        gone.widget->hide();
        gone.widget->deleteLater();
        gone.divider->hide();
        gone.divider->deleteLater();
    }
    m_rows = std::move(next);
    // Each row goes to position 2i and its divider to 2i+1, so the layout follows the list order;
    // for example, the third row goes to 4 and its divider to 5.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        m_rowsLayout->insertWidget(int(2 * i), row.widget);
        m_rowsLayout->insertWidget(int(2 * i + 1), row.divider);
        row.widget->show();
        // The last row shows no divider below it.
        row.divider->setVisible(i + 1 < m_rows.size());
    }
    for (const Row &row : m_rows)
        row.term->setToolTip(row.term->text());
    // Tab visits the delete buttons in the order shown, whenever each row was made.
    for (std::size_t i = 1; i < m_rows.size(); ++i)
        QWidget::setTabOrder(m_rows[i - 1].remove, m_rows[i].remove);
}

void DictionaryPage::refreshControls()
{
    // Enabled state follows the model's guards, so buttons grey out during loads and saves and for
    // another user's list.
    m_add->setEnabled(m_model->canAdd());
    const bool deletable = m_model->canDelete();
    for (const Row &row : m_rows)
        row.remove->setEnabled(deletable);
    // The count is the number of terms the model holds now, optimistic changes included.
    m_counter->setText(P::countText(m_model->terms().size(), DictionaryModel::limit));
    switch (P::listState(m_model->loading(), m_model->terms().size())) {
    case P::ListState::loading:
        m_listStates->setCurrentWidget(m_loadingRow);
        break;
    case P::ListState::empty:
        m_listStates->setCurrentWidget(m_emptyState);
        break;
    case P::ListState::list:
        m_listStates->setCurrentWidget(m_rowsHolder);
        break;
    }
    // A stacked widget takes the height of its tallest page; the list card hugs the one shown.
    for (int i = 0; i < m_listStates->count(); ++i) {
        QWidget *state = m_listStates->widget(i);
        state->setSizePolicy(QSizePolicy::Preferred,
                             state == m_listStates->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // Asks the parent layout to re-read the size hint after the policies change, so the card
    // resizes at once.
    m_listStates->updateGeometry();
}

void DictionaryPage::refreshBanner()
{
    const std::optional<QString> message = m_model->errorMessage();
    // The banner is shown exactly when the model holds a message; the label is cleared when it
    // does not.
    m_banner->setVisible(message.has_value());
    m_bannerText->setText(message.value_or(QString()));
}

QList<QWidget *> DictionaryPage::rows() const
{
    QList<QWidget *> list;
    for (const Row &row : m_rows)
        list << row.widget;
    return list;
}

QLabel *DictionaryPage::termLabel(int row) const
{
    // An index out of range returns nullptr instead of failing.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].term : nullptr;
}

QAbstractButton *DictionaryPage::deleteButton(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].remove : nullptr;
}
