// How long a reply holds up the assistant's transcript, for transcript pages side by side:
//   chat_reply_fit [--rounds N] [--limit SECONDS] [--toggles] [--case NAME]... NAME=TEMPLATE...
// Each TEMPLATE is a transcript page template (resources/chat/ChatPage.html, or an older one from
// git); NAME labels it. Each round shows each case's reply once in each page, the pages in turn, in
// a fresh view. Timed from the reply's handing over to the moment from which the page answers every
// script sent to it (one every 20 ms, each after the answer before) within 100 ms for a second,
// with the reply shown: the transcript is free again. Printed per case and page: that time and the
// longest wait of a script, each round; past --limit (120 s by default) the page's renderer is
// ended and the time is printed as ">limit". Cases: those of many open parts of a reply (each a
// summary and a list) before a long list in roman numerals, the same with the parts closed, and a
// long lettered list (--case picks some).
// With --toggles: how long the user's opening or closing of a part of a reply takes, for replies
// whose parts stand in a long list (in its items, or holding items of it between them). Each part
// is opened, then each closed, one at a time; timed inside the page from the change to the part's
// own report of it (after the page's handler), the page laid out then. Printed per case and page:
// the total, and the longest single change.
#include "assistant/ChatViewer.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Case {
    QString name;
    QString reply;
};

QString parts(bool open, const QString& list) {
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<details%1><summary>Part %2</summary>%3</details>\n")
                    .arg(open ? QStringLiteral(" open") : QString())
                    .arg(i)
                    .arg(list);
    return text;
}

QString items(int count, const QString& text) {
    return QStringLiteral("<li>%1</li>").arg(text).repeated(count);
}

std::vector<Case> cases() {
    const QString roman = QStringLiteral("\n<ol type=\"I\">") + items(2000, QStringLiteral("item")) + QStringLiteral("</ol>\n");
    const QString shortList = QStringLiteral("<ul>") + items(2, QStringLiteral("point")) + QStringLiteral("</ul>");
    const QString romanList = QStringLiteral("<ol type=\"i\">") + items(12, QStringLiteral("step")) + QStringLiteral("</ol>");
    return {
        {QStringLiteral("300 open parts with a short list, 2,000 roman"), parts(true, shortList) + roman},
        {QStringLiteral("the same, parts closed"), parts(false, shortList) + roman},
        {QStringLiteral("300 open parts with 12 roman, 2,000 roman"), parts(true, romanList) + roman},
        {QStringLiteral("the same, parts closed "), parts(false, romanList) + roman},
        {QStringLiteral("20,000 lettered"), QStringLiteral("<ol type=\"a\">") + items(20000, QStringLiteral("x")) + QStringLiteral("</ol>")},
    };
}

// Replies whose parts stand in a long list: 100 parts among 5,000 items.
std::vector<Case> toggleCases() {
    const auto longList = [](const QString& part) {
        QString text = QStringLiteral("<ol>");
        for (int i = 0; i < 5000; ++i)
            text += i % 50 == 7 ? part : QStringLiteral("<li>item</li>");
        return text + QStringLiteral("</ol>");
    };
    const QString nested = QStringLiteral("<details><summary>Part</summary><ol>") + items(8, QStringLiteral("step")) +
                           QStringLiteral("</ol></details>");
    QString parts;
    for (int i = 0; i < 100; ++i)
        parts += QStringLiteral("<details><summary>Part %1</summary><ol>%2</ol></details>\n").arg(i).arg(items(8, QStringLiteral("step")));
    return {
        {QStringLiteral("100 parts in items of 5,000, each a list of 8"),
         longList(QStringLiteral("<li>item ") + nested + QStringLiteral("</li>"))},
        {QStringLiteral("100 parts holding 3 items each among 5,000"),
         longList(QStringLiteral("<details><summary>Part</summary>") + items(3, QStringLiteral("inner")) +
                  QStringLiteral("</details>"))},
        {QStringLiteral("100 parts, each a list of 8, no long list"), parts},
    };
}

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the view has raised Opening count times in all; false after a minute.
bool waitForOpenings(const int& openings, int count) {
    QElapsedTimer clock;
    clock.start();
    while (openings < count) {
        if (clock.elapsed() > 60000)
            return false;
        pause(5);
    }
    return true;
}

std::unique_ptr<ChatViewer> openView(const QString& page) {
    auto view = std::make_unique<ChatViewer>();
    view->resize(1000, 800);
    view->show();
    int openings = 0;
    QObject::connect(view.get(), &ChatViewer::Opening, view.get(), [&openings] { ++openings; });
    view->Open();
    if (!waitForOpenings(openings, 1))
        return nullptr;
    view->host()->LoadHtml(page);
    if (!waitForOpenings(openings, 2))
        return nullptr;
    QObject::disconnect(view.get(), &ChatViewer::Opening, view.get(), nullptr);
    return view;
}

struct Timing {
    qint64 freeMs = -1; // -1: not free within the limit
    qint64 longestMs = 0;
};

Timing timeReply(ChatViewer& view, const QString& reply, int limitMs) {
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    view.AddMessage(QStringLiteral("Agent"), reply);
    qint64 quietFrom = -1;
    while (clock.elapsed() < limitMs) {
        const qint64 sent = clock.elapsed();
        const std::optional<QString> answer = view.host()->EvaluateText(
            QStringLiteral("String(document.querySelectorAll('#chatMessages > div').length)"), int(limitMs - sent));
        const qint64 answered = clock.elapsed();
        if (!answer)
            break;
        timing.longestMs = std::max(timing.longestMs, answered - sent);
        if (answer->toInt() >= 1 && answered - sent < 100) {
            if (quietFrom < 0)
                quietFrom = sent;
            if (answered - quietFrom >= 1000) {
                timing.freeMs = quietFrom;
                return timing;
            }
        } else {
            quietFrom = -1;
        }
        pause(20);
    }
    timing.longestMs = std::max(timing.longestMs, clock.elapsed() - std::max<qint64>(quietFrom, 0));
    return timing;
}

struct ToggleTiming {
    double totalMs = -1; // -1: a change was not reported within the limit
    double longestMs = 0;
};

// Shows the reply, waits until the page is free, then opens every part and closes every part.
ToggleTiming timeToggles(ChatViewer& view, const QString& reply, int limitMs) {
    ToggleTiming timing;
    if (timeReply(view, reply, limitMs).freeMs < 0)
        return timing;
    const std::optional<QString> parts = view.host()->EvaluateText(QStringLiteral(
        "(function () { window.benchParts = Array.from(document.querySelectorAll('.message details'));"
        "  window.benchParts.forEach(function (part) { part.addEventListener('toggle', function () {"
        "    document.body.getBoundingClientRect(); window.benchTook = performance.now() - window.benchAt; }); });"
        "  return String(window.benchParts.length); })()"));
    const int count = parts ? parts->toInt() : 0;
    double total = 0;
    for (const bool open : {true, false}) {
        for (int i = 0; i < count; ++i) {
            const QString set = QStringLiteral("window.benchTook = -1; window.benchAt = performance.now();"
                                               " window.benchParts[%1].open = %2; 'set'")
                                    .arg(i)
                                    .arg(open ? QStringLiteral("true") : QStringLiteral("false"));
            if (view.host()->EvaluateText(set, limitMs) != QStringLiteral("set"))
                return timing;
            QElapsedTimer clock;
            clock.start();
            double took = -1;
            while (took < 0 && clock.elapsed() < limitMs) {
                const std::optional<QString> answer =
                    view.host()->EvaluateText(QStringLiteral("String(window.benchTook)"), int(limitMs - clock.elapsed()));
                if (!answer)
                    return timing;
                took = answer->toDouble();
                if (took < 0)
                    pause(1);
            }
            if (took < 0)
                return timing;
            total += took;
            timing.longestMs = std::max(timing.longestMs, took);
        }
    }
    timing.totalMs = total;
    return timing;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int rounds = 1;
    int limitMs = 120000;
    QStringList picked;
    bool toggles = false;
    std::vector<std::pair<QString, QString>> pages; // name, page text
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = args[++i].toInt();
        } else if (args[i] == QLatin1String("--limit") && i + 1 < args.size()) {
            limitMs = args[++i].toInt() * 1000;
        } else if (args[i] == QLatin1String("--toggles")) {
            toggles = true;
        } else if (args[i] == QLatin1String("--case") && i + 1 < args.size()) {
            picked << args[++i];
        } else if (args[i].contains(QLatin1Char('='))) {
            const QString name = args[i].section(QLatin1Char('='), 0, 0);
            QFile file(args[i].section(QLatin1Char('='), 1));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 2;
            }
            pages.emplace_back(name, ChatViewer::PageText(QString::fromUtf8(file.readAll())));
        } else {
            std::fprintf(stderr, "usage: chat_reply_fit [--rounds N] [--limit SECONDS] [--toggles] [--case NAME]... NAME=TEMPLATE...\n");
            return 2;
        }
    }
    if (pages.empty()) {
        std::fprintf(stderr, "no page given\n");
        return 2;
    }
    for (const Case& c : toggles ? toggleCases() : cases()) {
        if (!picked.isEmpty() && !picked.contains(c.name.trimmed()))
            continue;
        std::printf("%s (%lld characters)\n", qPrintable(c.name.trimmed()), static_cast<long long>(c.reply.size()));
        std::vector<QStringList> lines(pages.size());
        for (int round = 0; round < rounds; ++round) {
            for (size_t p = 0; p < pages.size(); ++p) {
                std::unique_ptr<ChatViewer> view = openView(pages[p].second);
                if (!view) {
                    std::fprintf(stderr, "the page %s did not load\n", qPrintable(pages[p].first));
                    return 1;
                }
                if (toggles) {
                    const ToggleTiming timing = timeToggles(*view, c.reply, limitMs);
                    if (timing.totalMs < 0) {
                        lines[p] << QStringLiteral("not within %1 s").arg(limitMs / 1000);
                        view->host()->EndRenderer();
                    } else {
                        lines[p] << QStringLiteral("%1 s in all, longest %2 ms")
                                        .arg(timing.totalMs / 1000.0, 0, 'f', 2)
                                        .arg(timing.longestMs, 0, 'f', 0);
                    }
                    std::printf("  %-8s round %d: %s\n", qPrintable(pages[p].first), round + 1, qPrintable(lines[p].last()));
                    std::fflush(stdout);
                    continue;
                }
                const Timing timing = timeReply(*view, c.reply, limitMs);
                if (timing.freeMs < 0) {
                    lines[p] << QStringLiteral(">%1 s (longest wait %2 s)").arg(limitMs / 1000).arg(timing.longestMs / 1000.0, 0, 'f', 2);
                    view->host()->EndRenderer();
                } else {
                    lines[p] << QStringLiteral("%1 s (longest wait %2 s)")
                                    .arg(timing.freeMs / 1000.0, 0, 'f', 2)
                                    .arg(timing.longestMs / 1000.0, 0, 'f', 2);
                }
                std::printf("  %-8s round %d: %s\n", qPrintable(pages[p].first), round + 1, qPrintable(lines[p].last()));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
