/*
 * Walks the client's turns from the last recalled position towards the older or the newer end and
 * stops at the first user turn. Both directions share that position, which moves only when a turn
 * is found. A call that finds none gives the empty text.
 */
#include "assistant/PromptRecall.h"

#include "assistant/DocumentAgent.h"

namespace {

bool isUserTurn(const Json::Value& turn) {
    if (!turn.is_object())
        return false;
    const auto role = turn.find("role");
    return role != turn.end() && role->is_string() &&
           Json::Q(role->get<std::string>()).compare(QLatin1String("user"), Qt::CaseInsensitive) == 0;
}

QString contentOf(const Json::Value& turn) {
    const auto content = turn.find("content");
    return content == turn.end() ? QString() : Json::ToText(*content);
}

} // namespace

QString PromptRecall::getPreviousMessage() {
    const DocumentAgent::Turns turns = mAgent->History();
    const qint64 last = static_cast<qint64>(turns->size()) - 1;
    if (last < 0)
        return {};
    // One step older than the turn recalled last, or the newest turn when none was.
    for (qint64 i = last - mMessageIndexFromEnd; i >= 0 && i <= last; --i) {
        if (isUserTurn((*turns)[static_cast<size_t>(i)])) {
            // With turns user, assistant, user, assistant the first call finds index 2 and stores
            // 3 - 2 + 1 = 2; the second starts at 3 - 2 = 1, finds index 0 and stores 4.
            mMessageIndexFromEnd = last - i + 1;
            return contentOf((*turns)[static_cast<size_t>(i)]);
        }
    }
    return {};
}

QString PromptRecall::getNextMessage() {
    const DocumentAgent::Turns turns = mAgent->History();
    if (turns->empty())
        return {};
    // One step newer than the turn recalled last; with none recalled there is nothing newer.
    if (mMessageIndexFromEnd <= 0)
        return {};
    // From position 4 of 4 turns the search starts at index 1, just after the recalled one.
    for (qint64 i = static_cast<qint64>(turns->size()) - mMessageIndexFromEnd + 1;
         i >= 0 && i <= static_cast<qint64>(turns->size()) - 1; ++i) {
        if (isUserTurn((*turns)[static_cast<size_t>(i)])) {
            mMessageIndexFromEnd = static_cast<qint64>(turns->size()) - i;
            return contentOf((*turns)[static_cast<size_t>(i)]);
        }
    }
    return {};
}
