#include "Core/CallTextBounds.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>

namespace CallTextBounds {

namespace {

const QString ellipsis = QStringLiteral("…");

// Cuts a text field in place; records its name once when anything was cut.
class Cutter {
public:
    void text(QString &value, int limit, const char *field)
    {
        QString bounded = cut(value, limit);
        if (bounded.size() != value.size()) {
            value = std::move(bounded);
            note(field);
        }
    }
    void text(std::optional<QString> &value, int limit, const char *field)
    {
        if (value)
            text(*value, limit, field);
    }
    template <typename T>
    void entries(QList<T> &list, const char *field)
    {
        if (list.size() > listEntries) {
            list.resize(listEntries);
            note(field);
        }
    }
    void note(const char *field)
    {
        const QString name = QString::fromLatin1(field);
        if (!m_cut.contains(name))
            m_cut.append(name);
    }
    QStringList result() const { return m_cut; }

private:
    QStringList m_cut;
};

qsizetype jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).size();
}

} // namespace

QString cut(const QString &text, int limit)
{
    // A text of no more UTF-16 units than the limit has no more characters either.
    if (text.size() <= limit || limit <= 0)
        return text;
    // Only a head of the text is measured, so that a huge text is not measured whole; the head
    // grows until it holds more than `limit` characters or is the whole text.
    QList<qsizetype> ends; // the end of each character, up to limit + 1 of them
    qsizetype windowSize = qsizetype(limit) * 4;
    for (;;) {
        windowSize = std::min(windowSize, text.size());
        // Never between the two halves of a surrogate pair.
        if (windowSize < text.size() && text.at(windowSize - 1).isHighSurrogate())
            ++windowSize;
        const QStringView window = QStringView(text).left(windowSize);
        const bool whole = windowSize == text.size();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), window.size());
        ends.clear();
        while (ends.size() <= limit) {
            const qsizetype next = finder.toNextBoundary();
            // At the end of a head the last character may go on beyond it: only earlier ends
            // are certain.
            if (next < 0 || (!whole && next == window.size()))
                break;
            ends.append(next);
        }
        if (whole && ends.size() <= limit)
            return text;
        if (ends.size() > limit)
            break;
        windowSize *= 2;
    }
    // The first limit - 1 characters, and the ellipsis as the last.
    const qsizetype at = limit >= 2 ? ends.at(limit - 2) : 0;
    return text.left(at) + ellipsis;
}

QStringList apply(OutboundTask &task)
{
    Cutter c;
    c.text(task.liveProgress, line, "liveProgress");
    c.text(task.summary, longText, "summary");
    c.text(task.summaryTranslated, longText, "summaryTranslated");
    c.text(task.unresolvedQuestion, longText, "unresolvedQuestion");

    // The newest turns are what the call ended on: they stay, the oldest go beyond the total.
    qsizetype total = 0;
    qsizetype firstKept = task.transcript.size();
    for (qsizetype i = task.transcript.size() - 1; i >= 0; --i) {
        OutboundTask::Turn &turn = task.transcript[i];
        c.text(turn.text, longText, "transcript");
        c.text(turn.textTranslated, longText, "transcript");
        total += turn.text.size() + (turn.textTranslated ? turn.textTranslated->size() : 0);
        if (total > transcriptCharacters)
            break;
        firstKept = i;
    }
    if (firstKept > 0) {
        task.transcript.remove(0, firstKept);
        c.note("transcript");
    }

    c.entries(task.collectedInfo, "collectedInfo");
    for (OutboundTask::InfoField &field : task.collectedInfo) {
        c.text(field.label, line, "collectedInfo");
        c.text(field.value, line, "collectedInfo");
    }
    if (task.whatITried) {
        c.entries(*task.whatITried, "whatITried");
        for (QString &step : *task.whatITried)
            c.text(step, line, "whatITried");
    }
    if (task.decisionOptions) {
        c.entries(*task.decisionOptions, "decisionOptions");
        for (OutboundTask::DecisionOption &option : *task.decisionOptions) {
            c.text(option.id, line, "decisionOptions");
            c.text(option.title, line, "decisionOptions");
            c.text(option.detail, line, "decisionOptions");
        }
    }
    if (task.audit) {
        OutboundTask::AuditVerdict &audit = *task.audit;
        c.text(audit.overallStatus, line, "audit");
        c.text(audit.reason, longText, "audit");
        c.text(audit.calleeEngagement, line, "audit");
        c.text(audit.evidenceQuality, line, "audit");
        c.text(audit.userActionNeeded, longText, "audit");
        if (audit.items) {
            c.entries(*audit.items, "audit");
            for (OutboundTask::AuditVerdict::Item &item : *audit.items) {
                c.text(item.fact, line, "audit");
                c.text(item.verified, line, "audit");
                c.text(item.evidence, line, "audit");
            }
        }
    }
    return c.result();
}

QList<QUuid> dropOldestFinished(QList<OutboundTask> &tasks, qsizetype maxBytes)
{
    // The list's compact JSON is "[" + the tasks joined by "," + "]".
    std::vector<qsizetype> sizes;
    sizes.reserve(tasks.size());
    for (const OutboundTask &task : std::as_const(tasks))
        sizes.push_back(jsonBytes(task.toJson()) + 1);
    qsizetype total = std::accumulate(sizes.begin(), sizes.end(), qsizetype(1));
    if (total <= maxBytes)
        return {};

    std::vector<qsizetype> finished;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const OutboundTask::Status status = tasks.at(i).status;
        if (status != OutboundTask::Status::pending && status != OutboundTask::Status::calling)
            finished.push_back(i);
    }
    std::stable_sort(finished.begin(), finished.end(), [&tasks](qsizetype a, qsizetype b) {
        return tasks.at(a).createdAt.secondsSinceReferenceDate() < tasks.at(b).createdAt.secondsSinceReferenceDate();
    });
    std::vector<bool> drop(tasks.size(), false);
    QList<QUuid> order;
    for (const qsizetype index : finished) {
        if (total <= maxBytes)
            break;
        total -= sizes[index];
        drop[index] = true;
        order.append(tasks.at(index).id);
    }
    QList<OutboundTask> kept;
    kept.reserve(tasks.size() - order.size());
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (!drop[i])
            kept.append(std::move(tasks[i]));
    }
    tasks = std::move(kept);
    return order;
}

} // namespace CallTextBounds
