/*
 * Translates the growing text of a turn in chunks, one request per turn at a time. translateTail
 * measures what lies past the turn's translated prefix (in graphemes), cuts a chunk of at most the
 * coordinator's limit, and starts translateChunk with a stop handle stored on the turn. The answer
 * goes through applyAnswer, or noteFailure when none comes; applyAnswer advances the prefix,
 * stores an ended meeting, and calls translateTail again while text remains or a retranslate was
 * asked for. MeetingTurns cancels a request through the stop handle when it drops an empty turn.
 */
#include "Core/MeetingTailTranslator.h"

#include "Core/MeetingCoordinator.h"
#include "Core/MeetingStore.h"
#include "Models/MeetingDocument.h"
#include "Network/TranslateEndpoint.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"

#include <QTextBoundaryFinder>

#include <memory>
#include <vector>

MeetingTailTranslator::MeetingTailTranslator(MeetingCoordinator &owner)
    : m_owner(owner)
{
}

bool MeetingTailTranslator::sameLanguage(const QString &language, const QString &target)
{
    const QString src = language.toLower();
    const QString tgt = target.toLower();
    // Example: "en-US" against "en" matches, as does "EN" against "en"; "de" against "en" does
    // not.
    return src.startsWith(tgt) || tgt.startsWith(src);
}

void MeetingTailTranslator::appendTranslation(MeetingSegment &segment, const QString &text)
{
    const QString before = segment.translatedText().value_or(QString());
    segment.setTranslatedText(before.isEmpty() ? text : before + QLatin1Char(' ') + text);
}

QString MeetingTailTranslator::takeTranslatableChunk(const QString &text, int maxChars)
{
    static const QString sentenceMarks = QStringLiteral("。！？．.!?\n；;");
    if (Graphemes::count(text) <= maxChars)
        return text;
    // The window holds the first maxChars graphemes; a cut is sought inside it, never beyond.
    const QString window = text.left(Graphemes::offsetAfter(text, maxChars));

    // Grapheme start offsets, beginning with 0, so a cut never splits a grapheme.
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        bounds.push_back(at);

    QString chunk = window;
    bool cut = false;
    // Scanning from the end, the last grapheme that is a sentence mark ends the chunk, the mark
    // included. Example: window "Hi. How are" cuts after the '.', giving "Hi.".
    for (std::size_t k = bounds.size() - 1; k > 0 && !cut; --k) {
        if (sentenceMarks.contains(window.at(bounds[k - 1]))) {
            chunk = window.left(bounds[k]);
            cut = true;
        }
    }
    // Without a sentence mark the chunk ends just before the last white space; with neither, the
    // whole window is sent.
    for (std::size_t k = bounds.size() - 1; k > 0 && !cut; --k) {
        if (window.at(bounds[k - 1]).isSpace()) {
            chunk = window.left(bounds[k - 1]); // the white space leads the next chunk
            cut = true;
        }
    }
    // A cut before the only white space would send nothing and ask for the same tail again.
    if (chunk.trimmed().isEmpty())
        return window;
    return chunk;
}

void MeetingTailTranslator::translateTail(MeetingSegment *segment)
{
    // When that flag is set, translated chunks come from the stream and MeetingTurns appends them
    // instead.
    if (m_owner.m_useSonioxTranslation)
        return;
    if (!segment || segment->originalText().isEmpty())
        return;
    // The segment's own meeting: a turn closed at stop goes on being translated into the language
    // of its meeting, whatever is on screen by then.
    auto *meeting = qobject_cast<MeetingDocument *>(segment->parent());
    if (!meeting)
        return;
    const QString target = meeting->targetLanguage();
    const QString original = segment->originalText();

    // A turn already in the target language is marked translated to its full length with an empty
    // translation, so no request goes out.
    if (sameLanguage(segment->detectedLanguage(), target)) {
        segment->setTranslatedText(QString());
        segment->setTranslatedPrefixLength(Graphemes::count(original));
        return;
    }

    // The translated prefix counts graphemes already sent and answered; only what follows it is
    // sent.
    const QString tail = Graphemes::dropPrefix(original, segment->translatedPrefixLength());
    if (Graphemes::isHorizontalSpaceOnly(tail))
        return;
    const int limit = MeetingCoordinator::translationChunkLimit;
    const QString chunk = Graphemes::count(tail) <= limit ? tail : takeTranslatableChunk(tail, limit);

    // A turn with a request on its way is only flagged; applyAnswer sends the rest once that
    // answer comes.
    if (segment->translateTask()) {
        segment->setNeedsRetranslate(true);
        return;
    }

    const QString userId = m_owner.currentUserId();
    // A fresh attempt clears the failure mark left by an earlier one.
    if (segment->translationFailed())
        segment->setTranslationFailed(false);
    // The grapheme offset this chunk reaches. Example: 10 graphemes translated and a 40-grapheme
    // chunk give 50, stored on the turn only when the answer comes.
    const std::int64_t end = segment->translatedPrefixLength() + Graphemes::count(chunk);
    // The shared stop_source is the turn's running task; removeGhostSegment stops it to drop the
    // answer.
    auto handle = std::make_shared<std::stop_source>();
    segment->setTranslateTask(handle);
    translateChunk(&m_owner, segment, meeting, handle, chunk, target, userId, end);
}

QCoro::Task<> MeetingTailTranslator::translateChunk(QPointer<MeetingCoordinator> owner, QPointer<MeetingSegment> segment,
                                                    QPointer<MeetingDocument> meeting, MeetingSegment::TaskHandle handle,
                                                    QString chunk, QString target, QString userId, std::int64_t end)
{
    if (!segment)
        co_return;
    TranslateEndpoint::Request request;
    request.text = std::move(chunk);
    request.targetLang = std::move(target);
    request.userId = userId;
    std::optional<TranslateEndpoint::Response> answer;
    // Any exception counts as no answer.
    try {
        answer = co_await TranslateEndpoint::send(std::move(request));
    } catch (...) {
    }
    // Gone with its meeting, or dropped as a ghost meanwhile.
    if (!segment || handle->stop_requested())
        co_return;
    if (!answer) {
        noteFailure(owner, *segment);
        co_return;
    }
    applyAnswer(owner, *segment, meeting.data(), answer->text, userId, end);
}

void MeetingTailTranslator::noteFailure(const QPointer<MeetingCoordinator> &owner, MeetingSegment &segment)
{
    segment.setTranslateTask(nullptr);
    // A turn that already shows some translation keeps it; only one with none is flagged as
    // failed.
    if (!segment.translatedText())
        segment.setTranslationFailed(true);
    if (owner)
        owner->showTransientError(L("meeting.error.translation_unavailable"));
}

void MeetingTailTranslator::applyAnswer(const QPointer<MeetingCoordinator> &owner, MeetingSegment &segment,
                                        MeetingDocument *meeting, const QString &answer, const QString &userId,
                                        std::int64_t end)
{
    const QString text = Graphemes::trimHorizontal(answer);
    // An empty answer still gives a turn without translation an empty one, so it no longer counts
    // as untranslated.
    if (!text.isEmpty())
        appendTranslation(segment, text);
    else if (!segment.translatedText())
        segment.setTranslatedText(QString());
    // The prefix moves to `end` even on an empty answer, so the same chunk is not sent again.
    segment.setTranslatedPrefixLength(end);
    segment.setTranslateTask(nullptr);

    // The meeting has ended and its file was written at stop: the late translation goes into it.
    // A meeting whose stop still waits for the service has its end time but is not stored yet;
    // its stop writes the file, answers included.
    const bool stopping = owner && owner->m_stopInProgress && owner->m_currentMeeting == meeting;
    // The segments check skips a turn that was removed from its meeting meanwhile.
    if (meeting && meeting->endedAt() && !stopping && meeting->segments().contains(&segment))
        MeetingStore::save(*meeting, userId);

    // Goes on with the next chunk when the original grew during the request or a retranslate was
    // asked for.
    if (segment.needsRetranslate() || segment.translatedPrefixLength() < Graphemes::count(segment.originalText())) {
        segment.setNeedsRetranslate(false);
        if (owner)
            owner->m_tail->translateTail(&segment);
    }
}
