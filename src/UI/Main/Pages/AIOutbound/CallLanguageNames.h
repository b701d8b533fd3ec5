#pragma once
#include <QString>

#include <optional>

// The names a call task gives its language, looked up through L. The task card knows six
// languages (Spanish, French, German, Russian, Portuguese, Arabic) that the task detail's brief
// card does not: there they show as their upper-cased codes, as the two cards were designed.
namespace CallLanguageNames {

enum class Table { briefCard, taskCard };

// The name for a language code (any case), or none when the table does not know it.
std::optional<QString> nameFor(const QString &code, Table table);

} // namespace CallLanguageNames
