/*
 * Turns dictionary state into what the page shows: which list view to display, how a typed term is
 * stored and compared, and the localised labels and error banners, each filled into a translated
 * format by fillFormat. The functions hold no state and are shared by the model and the page.
 */
#include "UI/Main/Pages/Dictionary/DictionaryPresentation.h"

#include "Utilities/L10n.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/LocalizedFormat.h"

namespace DictionaryPresentation {

ListState listState(bool loading, qsizetype termCount)
{
    // A reload keeps the rows on screen; the spinner only stands in for a list not yet there.
    if (termCount > 0)
        return ListState::list;
    // For example, loading with 3 terms gives list, loading with 0 gives loading, and idle with 0
    // gives empty.
    return loading ? ListState::loading : ListState::empty;
}

QString trimmedTerm(const QString &typed)
{
    return typed.trimmed();
}

bool containsTerm(const QStringList &terms, const QString &term)
{
    // Both sides are normalised, so a precomposed letter and the same letter written with a
    // combining mark are one term, while a difference in case still makes two.
    const QString wanted = term.normalized(QString::NormalizationForm_C);
    for (const QString &existing : terms)
        if (existing.normalized(QString::NormalizationForm_C) == wanted)
            return true;
    return false;
}

QString deleteButtonName(const QString &term)
{
    return fillFormat(L("dictionary.delete_term"), {term});
}

QString countText(qsizetype count, int limit)
{
    return fillFormat(L("dictionary.count"), {QString::number(count), QString::number(limit)});
}

QString fetchErrorText(const std::exception_ptr &error)
{
    return fillFormat(L("dictionary.error.fetch"), {describeError(error)});
}

QString saveErrorText(const std::exception_ptr &error)
{
    return fillFormat(L("dictionary.error.save"), {describeError(error)});
}

} // namespace DictionaryPresentation
