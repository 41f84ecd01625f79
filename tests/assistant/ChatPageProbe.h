#pragma once

#include "EventWait.h"
#include "assistant/ChatViewer.h"
#include "platform/Json.h"
#include "suite/web/WebPageHost.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

// What a transcript page shows, read from the page itself.
namespace ChatPageProbe {

struct Bubble {
    QString classes;
    QString header;
    QString html;
    QString text;
};

// Every message of the page, oldest first; nothing when the page does not answer.
inline std::optional<QList<Bubble>> Bubbles(ChatViewer* view, int timeoutMs = WebPageHost::DefaultTimeoutMs) {
    const std::optional<QString> answer = view->host()->EvaluateText(QStringLiteral(
        "JSON.stringify(Array.from(document.querySelectorAll('#chatMessages > div')).map(function (c) {"
        "  return [c.getAttribute('class'), c.children[0].textContent, c.children[1].innerHTML,"
        "          c.children[1].textContent]; }))"),
        timeoutMs);
    if (!answer)
        return std::nullopt;
    const std::optional<Json::Value> parsed = Json::Parse(answer->toUtf8());
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QList<Bubble> bubbles;
    for (const Json::Value& row : *parsed)
        bubbles.append(
            {Json::ToText(row[0]), Json::ToText(row[1]), Json::ToText(row[2]), Json::ToText(row[3])});
    return bubbles;
}

// The number of messages the page shows, or -1 when the page does not answer. Read on its own:
// waits ask for it again and again, and every bubble's markup and text (a long reply's megabytes)
// would be serialised, carried and parsed each time.
inline qsizetype Count(ChatViewer* view) {
    const std::optional<QString> answer = view->host()->EvaluateText(
        QStringLiteral("String(document.querySelectorAll('#chatMessages > div').length)"));
    bool ok = false;
    const qsizetype count = answer ? answer->toLongLong(&ok) : -1;
    return ok ? count : -1;
}

// Waits until the page shows at least count messages.
inline bool WaitForCount(ChatViewer* view, qsizetype count, int timeoutMs = 20000) {
    return EventWait::Until([&] { return Count(view) >= count; }, timeoutMs);
}

// Whether the page shows the messages it showed before, in their order, each as it was shown then
// (its speaker, its header with its time, its markup).
inline void ExpectShownAsBefore(ChatViewer* view, const QList<Bubble>& before) {
    const std::optional<QList<Bubble>> after = Bubbles(view);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after->at(i).classes, before.at(i).classes) << i;
        EXPECT_EQ(after->at(i).header, before.at(i).header) << i;
        EXPECT_EQ(after->at(i).html, before.at(i).html) << i;
    }
}

} // namespace ChatPageProbe
