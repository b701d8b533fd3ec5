#pragma once
#include <QString>
#include <QStringList>

#include <exception>

// What the dictionary page shows, as plain functions.
namespace DictionaryPresentation {

// The list card shows a spinner row, the empty note or the rows.
enum class ListState { loading, empty, list };
ListState listState(bool loading, qsizetype termCount);

// A term as stored: the typed text without surrounding white space and line breaks.
QString trimmedTerm(const QString &typed);
// Whether `term` is already in the list: texts equal under canonical equivalence (NFC), case
// kept, nothing else folded.
bool containsTerm(const QStringList &terms, const QString &term);

// The name of a row's delete button: "Delete “term”", one per row.
QString deleteButtonName(const QString &term);
// "12 / 200 terms" from the "dictionary.count" text.
QString countText(qsizetype count, int limit);
// The banner texts, with the error's own short description.
QString fetchErrorText(const std::exception_ptr &error);
QString saveErrorText(const std::exception_ptr &error);

} // namespace DictionaryPresentation
