/*
 * Builds the manage-account sheet: a header with a title and a close button, then a scrolling
 * column of identity rows, three link buttons and an error line. makeRow creates a row's widgets,
 * and syncRows matches the rows to the model's identities by identifier, so a row whose identity
 * stays keeps its widgets. refresh only sets enabled states and the error text. The model's
 * changed signal runs refresh alone. identitiesChanged runs syncRows first and then refresh, so
 * new rows get their enabled state. Clicks are checked against the model before being forwarded,
 * except for the phone link.
 */
#include "UI/Main/Pages/Settings/ManageAccountSheet.h"

#include "UI/Common/ElidedLabel.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Settings/AccountLinkingModel.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"
#include "UI/Main/Pages/Settings/SettingsWidgets.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace P = SettingsPresentation;
namespace W = SettingsWidgets;

namespace {

// The common look of the link and unbind buttons: outlined, with a muted tint, tight padding and a
// small corner radius.
KitButton *smallBordered(const QString &text, QWidget *parent)
{
    auto *button = new KitButton(KitButton::Style::outlined, text, parent);
    button->setTint(Theme::onSurfaceVariant());
    button->setPadding(QMargins(10, 4, 10, 4));
    button->setCornerRadius(6);
    return button;
}

} // namespace

ManageAccountSheet::ManageAccountSheet(AccountLinkingModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("ManageAccountSheet"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 12);
    header->addWidget(Theme::label(P::manageAccountTitle, Theme::font(16, QFont::DemiBold), Theme::onSurface(), this));
    header->addStretch(1);
    // A symbol-only button with empty text. The accessible name set below is what a screen reader
    // announces for it.
    auto *close = new KitButton(KitButton::Style::borderless, QString(), this);
    close->setObjectName(QStringLiteral("manageAccountClose"));
    close->setSymbol(QStringLiteral("xmark.circle.fill"), 18);
    close->setTint(Theme::onSurfaceMuted());
    close->setPadding(QMargins(0, 0, 0, 0));
    close->setAccessibleName(L("settings.linking.close"));
    m_close = close;
    header->addWidget(close);
    page->addLayout(header);
    page->addWidget(W::divider(Theme::outline(), 0, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows' buttons are the Tab stops; the area itself would be a stop that says nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport paints nothing, so the sheet's own background shows through. The same applies
    // to the body once it is installed below.
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(Theme::label(L("settings.linking.title"), Theme::font(12, QFont::DemiBold), Theme::onSurfaceMuted(), body));

    // Rows and their dividers share this zero-spacing layout. syncRows places them by index, so
    // nothing else may be added to it.
    m_rowsHolder = new QWidget(body);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rowsHolder);
    column->addWidget(W::divider(Theme::outline(), 4, body));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Drives the three link buttons. Their left-to-right order follows this table.
    const struct {
        AuthProvider provider;
        const char *symbol;
        const char *key;
    } links[] = {
        {AuthProvider::apple, "applelogo", "settings.linking.link_apple"},
        {AuthProvider::google, "g.circle.fill", "settings.linking.link_google"},
        {AuthProvider::phone, "phone.fill", "settings.linking.link_phone"},
    };
    for (const auto &link : links) {
        KitButton *button = smallBordered(L(link.key), body);
        button->setObjectName(QStringLiteral("link_") + AuthProviders::rawValue(link.provider));
        button->setSymbol(QString::fromLatin1(link.symbol), 12);
        button->setFont(Theme::font(12, QFont::DemiBold));
        buttons->addWidget(button);
        // linkButton reads this map with at(), so asking for a provider that is not in the table
        // throws std::out_of_range.
        m_links[link.provider] = button;
        const AuthProvider provider = link.provider;
        // The provider is copied into the lambda because link refers to a loop element.
        connect(button, &QAbstractButton::clicked, this, [this, provider] {
            // The phone button always opens the phone sheet. The other providers are checked with
            // linkEnabled at click time, so a click while the model disallows linking does
            // nothing.
            if (provider == AuthProvider::phone)
                m_model.openPhoneSheet();
            else if (m_model.linkEnabled(provider))
                m_model.startAddIdentity(provider);
        });
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_error = Theme::label(QString(), Theme::font(11), Theme::System::red(), body, true);
    m_error->setObjectName(QStringLiteral("linkingError"));
    column->addWidget(m_error);
    column->addStretch(1);
    // With widgetResizable set, the body follows the viewport's width, which is why the horizontal
    // bar can stay off.
    scroll->setWidget(body);
    // After setWidget, which turns the content's fill on: the sheet shows one colour, its card's.
    body->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    connect(m_close, &QAbstractButton::clicked, this, &ManageAccountSheet::closeClicked);
    connect(&m_model, &AccountLinkingModel::changed, this, &ManageAccountSheet::refresh);
    // syncRows must run before refresh so that rows created for new identities also get their
    // unbind button's enabled state.
    connect(&m_model, &AccountLinkingModel::identitiesChanged, this, [this] {
        syncRows();
        refresh();
    });
    // Fills the rows and states once, before the model has sent any signal.
    syncRows();
    refresh();
}

QAbstractButton *ManageAccountSheet::linkButton(AuthProvider provider) const
{
    return m_links.at(provider);
}

// Creates the row's widgets under m_rowsHolder but does not lay them out; syncRows places them.
// The divider is a sibling of the row widget rather than a child, so it can sit between rows in
// the layout.
ManageAccountSheet::Row ManageAccountSheet::makeRow(const QString &key)
{
    Row row;
    row.key = key;
    row.widget = new QWidget(m_rowsHolder);
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    row.icon = new QLabel(row.widget);
    row.icon->setFixedWidth(24);
    row.icon->setAlignment(Qt::AlignCenter);
    line->addWidget(row.icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.title = Theme::label(QString(), Theme::font(13, QFont::DemiBold), Theme::onSurface(), row.widget);
    texts->addWidget(row.title);
    // A long address is cut at its end: the row keeps the sheet's width and its Unbind button.
    row.value = new ElidedLabel(Theme::font(11), Theme::onSurfaceMuted(), row.widget);
    texts->addWidget(row.value);
    line->addLayout(texts, 1);
    row.unlink = smallBordered(L("settings.linking.unbind"), row.widget);
    row.unlink->setObjectName(QStringLiteral("unlink"));
    row.unlink->setFont(Theme::font(12));
    line->addWidget(row.unlink);
    row.divider = W::divider(Theme::outline(), 0, m_rowsHolder);
    // Only the identifier is captured. The click looks it up in the model's current identities, so
    // a reused row acts on the latest data. If the identifier is gone, or unbinding is disabled,
    // nothing happens.
    const QString identifier = key;
    connect(row.unlink, &QAbstractButton::clicked, this, [this, identifier] {
        if (!m_model.unlinkEnabled())
            return;
        for (const LinkedIdentity &identity : m_model.identities())
            if (identity.identifier == identifier) {
                m_model.startUnbind(identity);
                return;
            }
    });
    return row;
}

// Matches rows to identities by identifier. Example: rows A and B against identities B and C keep
// B's widgets, create C through makeRow, and delete A.
void ManageAccountSheet::syncRows()
{
    const QList<LinkedIdentity> identities = m_model.identities();
    // Each key found is erased from this hash as it is reused, so whatever remains afterwards
    // belongs to identities that have gone.
    QHash<QString, Row> existing;
    for (const Row &row : m_rows)
        existing.insert(row.key, row);
    std::vector<Row> next;
    QSet<QString> placed;
    for (const LinkedIdentity &identity : identities) {
        // Identifiers are unique per account; a repeat would only draw the same row twice.
        if (placed.contains(identity.identifier))
            continue;
        placed.insert(identity.identifier);
        auto found = existing.find(identity.identifier);
        Row row = found != existing.end() ? *found : makeRow(identity.identifier);
        if (found != existing.end())
            existing.erase(found);
        // Icon, title, value and accessible description are reset on every pass, reused rows
        // included, so they follow the identity's current provider and value.
        row.icon->setPixmap(SymbolIcon::pixmap(P::iconForProvider(identity.provider), 16,
                                               P::colorForProvider(identity.provider), 2));
        row.title->setText(P::displayProvider(identity.provider));
        const std::optional<QString> value = P::identityValueText(identity);
        row.value->setText(value.value_or(QString()));
        row.value->setVisible(value.has_value());
        // One "Unbind" per row: each says which sign-in it removes.
        row.unlink->setAccessibleDescription(value ? row.title->text() + QStringLiteral(", ") + *value : row.title->text());
        next.push_back(row);
    }
    // Hiding first makes the row disappear at once; deleteLater only frees it when control returns
    // to the event loop.
    for (const Row &gone : std::as_const(existing)) {
        gone.widget->hide();
        gone.widget->deleteLater();
        gone.divider->hide();
        gone.divider->deleteLater();
    }
    m_rows = std::move(next);
    // Each row goes to index 2i and its divider to 2i+1, which puts the layout in model order.
    // With three rows they fill indices 0 to 5, and only the last divider (i = 2) is hidden.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rowsLayout->insertWidget(int(2 * i), m_rows[i].widget);
        m_rowsLayout->insertWidget(int(2 * i + 1), m_rows[i].divider);
        m_rows[i].widget->show();
        m_rows[i].divider->setVisible(i + 1 < m_rows.size());
    }
}

void ManageAccountSheet::refresh()
{
    // Each link button follows its own provider's flag, while every unbind button shares the
    // single unlinkEnabled flag.
    for (const auto &[provider, button] : m_links)
        button->setEnabled(m_model.linkEnabled(provider));
    const bool unlinkable = m_model.unlinkEnabled();
    for (const Row &row : m_rows)
        row.unlink->setEnabled(unlinkable);
    const std::optional<QString> error = m_model.bindError();
    m_error->setText(error.value_or(QString()));
    // With no error the label is hidden, so it takes no space in the column.
    m_error->setVisible(error.has_value());
}

QList<QWidget *> ManageAccountSheet::rows() const
{
    QList<QWidget *> list;
    for (const Row &row : m_rows)
        list << row.widget;
    return list;
}

QLabel *ManageAccountSheet::rowTitle(int row) const
{
    // An index out of range gives nullptr rather than failing.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].title : nullptr;
}

QLabel *ManageAccountSheet::rowValue(int row) const
{
    // A hidden value means the row has one line, so nullptr is returned even for a valid index.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[std::size_t(row)].value->isHidden())
        return nullptr;
    return m_rows[std::size_t(row)].value;
}

QAbstractButton *ManageAccountSheet::unlinkButton(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].unlink : nullptr;
}
