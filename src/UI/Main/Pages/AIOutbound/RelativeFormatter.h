#pragma once
#include "Models/ReferenceDate.h"

#include <QString>

#include <functional>

// "3 min. ago", "in 2 days": how far a moment lies from now, in the largest unit that counts at
// least one whole step. Qt has no relative formatter of its own; the texts come from the string
// tables ("relative.past.min", "relative.future.day", …), so they follow the user's language.
class RelativeFormatter {
public:
    using Lookup = std::function<QString(const QString &key)>;

    enum class Unit { sec, min, hr, day, wk, mo, yr };
    struct Split {
        Unit unit = Unit::sec;
        qint64 value = 0; // whole units, truncated toward zero, never negative
        bool future = false;
    };

    explicit RelativeFormatter(Lookup lookup);

    // Δ = date − now, in seconds. A moment in the past (or now itself) reads "… ago".
    static Split split(double deltaSeconds);
    static QString unitKey(Unit unit);
    // The table key of a split: "relative.past.min", "relative.future.yr"; a value of 1 first tries
    // the key with ".one" appended.
    static QString key(const Split &split);

    QString localizedString(ReferenceDate date, ReferenceDate now) const;

private:
    Lookup m_lookup;
};

// The formatter of the process (texts through L), made on first use and kept: the task list and the
// task detail share it.
const RelativeFormatter &relativeFormatter();
