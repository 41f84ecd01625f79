// Feeds random and mutated Markdown to the real rendered view and to the assistant's transcript
// page for a given time, and keeps every input after which a page did not answer in time, left its
// own address or lost its renderer.
//
//   quendrel_pagefuzz [--minutes M] [--seconds S] [--seed N] [--page rendered|chat|both]
//                     [--corpus FILE_OR_FOLDER]... [--keep FOLDER] [--bound-ms B]
//                     [--replay FILE]...
//
// Inputs come from the files of the corpus (Markdown) and from a list of constructs that have
// stopped pages before: raw HTML elements whose content is text or that swallow what follows,
// elements left open, footnotes, character references of surrogates, control characters, lines
// ended by CR alone, very long lines, deep nesting. Each input is either made of constructs and
// words, or a corpus file mutated (constructs inserted, stretches repeated, cut or spliced, line
// ends changed).
//
// Rendered view: inputs go to one view as its new text (the live update), and every eighth to a
// new view (the full load, or a page made ready ahead when the pool has one). An input "hangs"
// when the view had to recover its page (its watchdog's bound for the text passed) or its headings
// did not come within that bound; the view is then given a further minute to come back before it
// is replaced. An input is "slow" when its headings came, but after --bound-ms (5 s by default). A
// "navigation" is any moment the page is not at its own page file after it reported. Transcript
// page: each input is an agent's reply; it hangs when its bubble is not in the page within the
// page's own bound for a reply (twice 5 s plus 1 ms per 100 characters; past the once, the page shows
// it as text), and is slow when it came after --bound-ms.
//
// Kept inputs (hangs, navigations, renderer ends, slow ones) go to the keep folder as
// <kind>-<page>-<n>.md. The figures are printed at the end
// (and every minute): inputs, time, hangs, navigations, renderer ends, slowest report.
// --replay runs the given files once each and prints each one's time to report.

#include "assistant/ChatViewer.h"
#include "document/HeadingTree.h"
#include "document/MarkdownPagePool.h"
#include "document/MarkdownPageWatchdog.h"
#include "document/MarkdownViewer.h"
#include "suite/WebPageHost.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

QTextStream out(stdout);

// Constructs that make the HTML parser, the sanitiser or the Markdown lexer take an unusual road.
const char* const constructs[] = {
    "<plaintext>",
    "<xmp>",
    "</xmp>",
    "<textarea>",
    "</textarea>",
    "<template>",
    "</template>",
    "<noscript>",
    "</noscript>",
    "<noembed>",
    "<noframes>",
    "<iframe>",
    "<title>",
    "<style>",
    "<script>",
    "<form><button>",
    "<form action=\"about:blank\"><button type=submit>send</button>",
    "<form method=post action=\"https://example.invalid/\"><input type=image src=x>",
    "<button form=f formaction=\"about:blank\">b</button>",
    "<details open>",
    "<details open ontoggle=\"location='about:blank'\"><summary>s</summary>",
    "<dialog open>",
    "<math>",
    "<math><mi><mglyph><style><img src=x>",
    "<svg>",
    "<svg><foreignObject><p>",
    "<svg><style><a href=\"about:blank\">",
    "<table><tr><td>",
    "<select><option>",
    "<a href=\"about:blank\">",
    "<a href=\"javascript:location='about:blank'\">js</a>",
    "<meta http-equiv=\"refresh\" content=\"0;url=about:blank\">",
    "<base href=\"https://example.invalid/\">",
    "<img src=x onerror=\"location='about:blank'\">",
    "<input autofocus onfocus=\"location.href='about:blank'\">",
    "<object data=\"about:blank\">",
    "<embed src=\"about:blank\">",
    "<!--",
    "-->",
    "<![CDATA[",
    "<?xml ",
    "<!DOCTYPE html>",
    "<html><body>",
    "</body></html>",
    "</div></div></div>",
    "<div>",
    "<p>",
    "[^1]",
    "[^1]: a footnote\n",
    "[^note]: definition\n    continued\n",
    "&#xD800;",
    "&#xDFFF;",
    "&#55296;",
    "&#0;",
    "&#x10FFFF;",
    "&#xFFFE;",
    "\\u0000",
    "\x01\x02\x03\x07\x08\x0b\x0c\x0e\x1b\x1f\x7f",
    "# !!!\n",
    "## ...\n",
    "### ---\n",
    "# <>\n",
    "###### #\n",
    "#\n",
    "# &amp;&lt;\n",
    "!!!\n===\n",
    "- [ ] task\n",
    "- [x] done\n",
    "| a | b |\n| - | - |\n| c | d |\n",
    "```\n",
    "```js\nlet x = 1;\n",
    "~~~\n",
    "    indented\n",
    "> ",
    "$$\n",
    "$x^2$",
    "\\[x\\]",
    "***",
    "___",
    "[link](",
    "[ref]: https://example.com\n",
    "![img](x.png)",
    "<https://example.com>",
    "`",
    "``",
    "\\",
    "&",
    "<",
    ">",
    "\"",
    "'",
};

struct Figures {
    qint64 inputs = 0;
    qint64 hangs = 0;
    qint64 navigations = 0;
    qint64 kills = 0;
    qint64 recoveries = 0;
    qint64 slow = 0;
    qint64 slowestMs = 0;
    qint64 slowestBytes = 0;
    qint64 bytes = 0;
};

class Generator {
public:
    Generator(quint32 seed, QStringList corpus) : mRandom(seed), mCorpus(std::move(corpus)) {}

    QString next() {
        switch (below(4)) {
        case 0:
            return composed();
        default:
            return mutated();
        }
    }

private:
    int below(int n) { return n <= 0 ? 0 : int(mRandom.bounded(quint32(n))); }
    bool chance(int percent) { return below(100) < percent; }

    QString construct() { return QString::fromLatin1(constructs[below(int(std::size(constructs)))]); }

    QString word() {
        static const char* const words[] = {"alpha", "beta", "Gamma", "delta", "*em*", "**strong**", "_u_",
                                            "`code`", "~~s~~", "café", "中文", "😀", "x", "1.", "-", "+",
                                            "<b>", "</b>", "&amp;", "&#35;", "  ", "\t"};
        return QString::fromUtf8(words[below(int(std::size(words)))]);
    }

    QString lineEnd() {
        switch (below(8)) {
        case 0:
            return QStringLiteral("\r");
        case 1:
            return QStringLiteral("\r\n");
        case 2:
            return QStringLiteral("\n\n");
        default:
            return QStringLiteral("\n");
        }
    }

    // Something that nests: the same opening many times over.
    QString nested() {
        static const char* const openers[] = {"<template>", "<div>", "<details open>", "<svg>", "<math>", "> ",
                                              "- ", "*", "[", "<b>", "<table><tr><td>", "<ul><li>", "(", "`"};
        const QString opener = QString::fromUtf8(openers[below(int(std::size(openers)))]);
        const int depth = 1 + below(chance(20) ? 6000 : 300);
        QString text;
        for (int i = 0; i < depth; ++i)
            text += opener;
        return text;
    }

    QString longLine() {
        const int length = 1000 + below(200000);
        QString unit = chance(50) ? word() : construct();
        if (unit.isEmpty())
            unit = QStringLiteral("x");
        QString text;
        text.reserve(length + unit.size());
        while (text.size() < length)
            text += unit;
        return text;
    }

    QString piece() {
        const int kind = below(100);
        if (kind < 40)
            return construct();
        if (kind < 75)
            return word() + QLatin1Char(' ');
        if (kind < 90)
            return lineEnd();
        if (kind < 96)
            return nested();
        return longLine();
    }

    QString composed() {
        QString text;
        const int count = 1 + below(chance(10) ? 3000 : 200);
        for (int i = 0; i < count && text.size() < 400000; ++i)
            text += piece();
        return text;
    }

    QString corpusText() {
        if (mCorpus.isEmpty())
            return composed();
        return mCorpus.at(below(int(mCorpus.size())));
    }

    QString mutated() {
        QString text = corpusText();
        const int steps = 1 + below(12);
        for (int i = 0; i < steps && text.size() < 400000; ++i) {
            const int at = below(int(text.size()) + 1);
            switch (below(9)) {
            case 0:
            case 1:
            case 2:
                text.insert(at, piece());
                break;
            case 3: { // cut a stretch
                const int length = below(int(text.size()) - at + 1);
                text.remove(at, length);
                break;
            }
            case 4: { // repeat a stretch
                const int length = below(qMin(2000, int(text.size()) - at) + 1);
                const QString part = text.mid(at, length);
                const int times = 1 + below(50);
                QString repeated;
                for (int t = 0; t < times; ++t)
                    repeated += part;
                text.insert(at, repeated);
                break;
            }
            case 5: { // splice another document
                const QString other = corpusText();
                const int from = below(int(other.size()) + 1);
                text.insert(at, other.mid(from, below(int(other.size()) - from + 1)));
                break;
            }
            case 6: // line ends of another kind
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                text.replace(QLatin1Char('\n'), chance(50) ? QStringLiteral("\r") : QStringLiteral("\r\n"));
                break;
            case 7: { // characters the parsers treat specially
                static const char16_t specials[] = {0x0000, 0x0001, 0x000B, 0x000C, 0x000D, 0x001B, 0x007F,
                                                    0x0085, 0x00A0, 0x2028, 0x2029, 0xFEFF, 0xFFFD, 0xD800,
                                                    0xDC00, u'<', u'>', u'&', u'#', u'`', u'*', u'[', u']'};
                const int count = 1 + below(20);
                for (int c = 0; c < count && !text.isEmpty(); ++c)
                    text[below(int(text.size()))] = QChar(specials[below(int(std::size(specials)))]);
                break;
            }
            default:
                text.insert(at, nested());
                break;
            }
        }
        return text;
    }

    QRandomGenerator mRandom;
    QStringList mCorpus;
};

QStringList readCorpus(const QStringList& places) {
    QStringList texts;
    for (const QString& place : places) {
        const QFileInfo info(place);
        QStringList files;
        if (info.isDir()) {
            QDirIterator it(place, {QStringLiteral("*.md"), QStringLiteral("*.markdown")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << place;
        }
        for (const QString& file : files) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(f.readAll());
        }
    }
    return texts;
}

// Runs the event loop for ms.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        pause(5);
    }
    return true;
}

// One rendered view and what it has reported.
struct RenderedProbe {
    std::unique_ptr<MarkdownViewer> viewer;
    qint64 reports = 0;
    qint64 recoveries = 0;
    bool left = false;
    bool ended = false;

    void make() {
        viewer = std::make_unique<MarkdownViewer>();
        viewer->resize(900, 700);
        viewer->show();
        reports = 0;
        left = false;
        ended = false;
        QObject::connect(viewer.get(), &MarkdownViewer::HeadingsAvailable, [this](const HeadingTree&) { ++reports; });
        QObject::connect(viewer.get(), &MarkdownViewer::PageRecovered, [this](const QString&) { ++recoveries; });
        watchHost();
        QObject::connect(viewer.get(), &MarkdownViewer::PageRecovered, [this](const QString&) { watchHost(); });
    }
    void watchHost() {
        WebPageHost* host = viewer->host();
        if (qEnvironmentVariableIsSet("PAGEFUZZ_CONSOLE"))
            QObject::connect(host, &WebPageHost::ConsoleMessage, viewer.get(),
                             [](int, const QString& message, int, const QString&) {
                                 out << "  console: " << message.left(300) << "\n";
                                 out.flush();
                             });
        QObject::connect(host, &WebPageHost::PageLeft, viewer.get(), [this](const QUrl&) { left = true; });
        QObject::connect(host, &QWebEnginePage::renderProcessTerminated, viewer.get(),
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus)
                                 ended = true;
                         });
    }
    bool atOwnAddress() const {
        const QUrl url = viewer->url().adjusted(QUrl::RemoveFragment);
        return !viewer->currentPageFile().isEmpty() && url == QUrl::fromLocalFile(viewer->currentPageFile());
    }
};

struct ChatProbe {
    std::unique_ptr<ChatViewer> viewer;
    QUrl address;
    bool ended = false;
    qint64 shown = 0;
    // What the page writes to its console is printed (a reply shown as text, or late, says why).
    bool console = true;

    bool make() {
        viewer = std::make_unique<ChatViewer>();
        viewer->resize(600, 500);
        bool opened = false;
        QObject::connect(viewer.get(), &ChatViewer::Opening, [&opened] { opened = true; });
        viewer->Open();
        viewer->show();
        if (!waitFor([&] { return opened; }, 60000))
            return false;
        address = viewer->host()->url();
        ended = false;
        shown = 0;
        QObject::connect(viewer->host(), &QWebEnginePage::renderProcessTerminated, viewer.get(),
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus)
                                 ended = true;
                         });
        if (console)
            QObject::connect(viewer->host(), &WebPageHost::ConsoleMessage, viewer.get(),
                             [](int, const QString& message, int, const QString&) {
                                 out << "  page: " << message << "\n";
                                 out.flush();
                             });
        return true;
    }
};

class Fuzzer {
public:
    QString keep;
    int boundMs = 5000;
    bool rendered = true;
    bool chat = true;
    Figures renderedFigures, chatFigures;

    void keepInput(const QString& kind, const QString& page, const QString& text) {
        QDir().mkpath(keep);
        const QString name =
            QDir(keep).filePath(QStringLiteral("%1-%2-%3.md").arg(kind, page).arg(++mKept, 3, 10, QLatin1Char('0')));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        out << "  kept " << name << " (" << text.size() << " characters)\n";
        out.flush();
    }

    // Shows text; the time to the headings, or -1 for none within the bound.
    qint64 renderOne(const QString& text, bool fresh, QString* problem) {
        if (!mRendered.viewer || fresh)
            mRendered.make();
        const qint64 before = mRendered.reports, recoveredBefore = mRendered.recoveries;
        QElapsedTimer timer;
        timer.start();
        mRendered.viewer->LoadContent(text);
        // The view's own bound for the text, and a little beyond it for its recovery to start.
        const int viewBound = mRendered.viewer->watchdog()->BoundMs(text.size()) + 2000;
        const bool reported = waitFor(
            [&] { return mRendered.reports > before || mRendered.ended || mRendered.recoveries > recoveredBefore; },
            viewBound);
        const qint64 elapsed = timer.elapsed();
        if (mRendered.ended) {
            *problem = QStringLiteral("kill");
            mRendered.make();
            return -1;
        }
        if (!reported || mRendered.recoveries > recoveredBefore) {
            *problem = QStringLiteral("hang");
            // The view's own recovery, or a new view.
            if (!waitFor([&] { return mRendered.reports > before; }, 60000)) {
                out << "  the view did not come back within a minute: a new one\n";
                mRendered.make();
            }
            return -1;
        }
        if (elapsed > boundMs)
            *problem = QStringLiteral("slow");
        // Whatever the page runs after its report (colouring, the rest of a long document).
        pause(30);
        if (mRendered.left || !mRendered.atOwnAddress()) {
            *problem = QStringLiteral("navigation");
            mRendered.make();
            return elapsed;
        }
        return elapsed;
    }

    // The transcript page shows a reply as text when it has not rendered it within 5 s + 1 ms per
    // 100 characters, and is to show it within twice that in any case.
    static int chatBoundMs(const QString& text) { return 2 * (5000 + int(text.size() / 100)); }

    qint64 chatOne(const QString& text, QString* problem) {
        if (!mChat.viewer && !mChat.make()) {
            *problem = QStringLiteral("hang");
            mChat.viewer.reset();
            return -1;
        }
        if (mChat.shown % 40 == 0)
            mChat.viewer->ClearMessages();
        const qint64 expected = mChat.shown % 40 + 1;
        ++mChat.shown;
        QElapsedTimer timer;
        timer.start();
        mChat.viewer->AddMessage(QStringLiteral("agent"), text);
        // The reply is shown once its bubble is in the list. (The answer may come after the wait.)
        struct Poll {
            int count = -1;
            bool asked = false;
        };
        auto poll = std::make_shared<Poll>();
        const bool ok = waitFor(
            [&] {
                if (poll->count >= expected || mChat.ended)
                    return true;
                if (!poll->asked) {
                    poll->asked = true;
                    mChat.viewer->host()->runJavaScript(
                        QStringLiteral("document.querySelectorAll('#chatMessages > div').length"),
                        [poll](const QVariant& value) {
                            poll->count = value.toInt();
                            poll->asked = false;
                        });
                }
                return false;
            },
            chatBoundMs(text));
        const qint64 elapsed = timer.elapsed();
        if (mChat.ended) {
            *problem = QStringLiteral("kill");
            mChat.viewer.reset();
            return -1;
        }
        if (!ok) {
            *problem = QStringLiteral("hang");
            mChat.viewer.reset();
            return -1;
        }
        if (mChat.viewer->host()->url() != mChat.address) {
            *problem = QStringLiteral("navigation");
            mChat.viewer.reset();
            return elapsed;
        }
        if (elapsed > boundMs)
            *problem = QStringLiteral("slow");
        return elapsed;
    }

    void account(Figures& figures, const QString& page, const QString& text, qint64 elapsed,
                 const QString& problem) {
        ++figures.inputs;
        figures.bytes += text.toUtf8().size();
        if (problem == QLatin1String("hang"))
            ++figures.hangs;
        else if (problem == QLatin1String("navigation"))
            ++figures.navigations;
        else if (problem == QLatin1String("kill"))
            ++figures.kills;
        else if (problem == QLatin1String("slow"))
            ++figures.slow;
        if (elapsed > figures.slowestMs) {
            figures.slowestMs = elapsed;
            figures.slowestBytes = text.toUtf8().size();
        }
        if (!problem.isEmpty()) {
            out << page << " input " << figures.inputs << ": " << problem << " after " << elapsed << " ms\n";
            keepInput(problem, page, text);
        }
    }

    void run(Generator& generator, qint64 durationMs) {
        QElapsedTimer clock;
        clock.start();
        qint64 nextSummary = 60000;
        while (clock.elapsed() < durationMs) {
            const QString text = generator.next();
            QString problem;
            if (rendered) {
                const bool fresh = renderedFigures.inputs % 8 == 0;
                const qint64 elapsed = renderOne(text, fresh, &problem);
                account(renderedFigures, QStringLiteral("rendered"), text, elapsed, problem);
            }
            if (chat) {
                problem.clear();
                const qint64 elapsed = chatOne(text, &problem);
                account(chatFigures, QStringLiteral("chat"), text, elapsed, problem);
            }
            if (clock.elapsed() > nextSummary) {
                summary(clock.elapsed());
                nextSummary += 60000;
            }
        }
        summary(clock.elapsed());
    }

    void summary(qint64 elapsedMs) {
        const auto line = [&](const char* page, const Figures& f) {
            out << QStringLiteral("%1: %2 inputs (%3 MB) in %4 s, %5 hangs, %6 navigations, %7 renderer ends, "
                                  "%8 recoveries, %11 reports slower than %12 ms, slowest report %9 ms (%10 bytes)\n")
                       .arg(QString::fromLatin1(page))
                       .arg(f.inputs)
                       .arg(double(f.bytes) / 1e6, 0, 'f', 1)
                       .arg(elapsedMs / 1000)
                       .arg(f.hangs)
                       .arg(f.navigations)
                       .arg(f.kills)
                       .arg(f.recoveries)
                       .arg(f.slowestMs)
                       .arg(f.slowestBytes)
                       .arg(f.slow)
                       .arg(boundMs);
        };
        renderedFigures.recoveries = mRendered.recoveries;
        if (rendered)
            line("rendered", renderedFigures);
        if (chat)
            line("chat", chatFigures);
        out.flush();
    }

    void replay(const QStringList& files) {
        for (const QString& file : files) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const bool fresh : {true, false}) {
                QString problem;
                if (rendered) {
                    const qint64 elapsed = renderOne(text, fresh, &problem);
                    out << file << " rendered " << (fresh ? "load" : "update") << ": " << elapsed << " ms "
                        << problem << "\n";
                }
                if (chat && fresh) {
                    problem.clear();
                    const qint64 elapsed = chatOne(text, &problem);
                    out << file << " chat: " << elapsed << " ms " << problem << "\n";
                }
                out.flush();
            }
        }
    }

private:
    RenderedProbe mRendered;
    ChatProbe mChat;
    int mKept = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 durationMs = 10 * 60 * 1000;
    quint32 seed = QRandomGenerator::global()->generate();
    QStringList corpus, replay;
    Fuzzer fuzzer;
    fuzzer.keep = QStringLiteral("fuzz-kept");
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (arg == QLatin1String("--minutes"))
            durationMs = qint64(value.toDouble() * 60000), ++i;
        else if (arg == QLatin1String("--seconds"))
            durationMs = qint64(value.toDouble() * 1000), ++i;
        else if (arg == QLatin1String("--seed"))
            seed = value.toUInt(), ++i;
        else if (arg == QLatin1String("--corpus"))
            corpus << value, ++i;
        else if (arg == QLatin1String("--keep"))
            fuzzer.keep = value, ++i;
        else if (arg == QLatin1String("--bound-ms"))
            fuzzer.boundMs = value.toInt(), ++i;
        else if (arg == QLatin1String("--replay"))
            replay << value, ++i;
        else if (arg == QLatin1String("--page")) {
            fuzzer.rendered = value != QLatin1String("chat");
            fuzzer.chat = value != QLatin1String("rendered");
            ++i;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(arg));
            return 2;
        }
    }
    MarkdownPagePool::Prepare();
    if (!replay.isEmpty()) {
        fuzzer.replay(replay);
        MarkdownPagePool::Release();
        return 0;
    }
    const QStringList texts = readCorpus(corpus);
    out << "seed " << seed << ", " << texts.size() << " corpus files, bound " << fuzzer.boundMs << " ms\n";
    out.flush();
    Generator generator(seed, texts);
    fuzzer.run(generator, durationMs);
    MarkdownPagePool::Release();
    return 0;
}
