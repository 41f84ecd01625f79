// CTest label: fast
#include "document/MarkdownPage.h"

#include <QList>
#include <vector>
#include <future>

#include <gtest/gtest.h>

// Start-up has the page's fixed parts made on a thread while the window is built: a page asked for
// meanwhile, from any thread, is the same page, made of the fixed parts around the escaped text.
TEST(MarkdownPageTextTest, PagesAskedForWhileTheFixedPartsAreMadeAreWholeAndTheSame) {
    const QString text = QStringLiteral("# Title\n\n<b>bold</b> & \"quoted\" ü\n");
    struct Case {
        MarkdownPage::Shown shown;
        QString folder;
    };
    const QList<Case> cases{{MarkdownPage::Shown::Rendered, {}},
                            {MarkdownPage::Shown::AsText, {}},
                            {MarkdownPage::Shown::Rendered, QStringLiteral("file:///tmp/a%20b/")}};
    MarkdownPage::Prepare();
    std::vector<std::future<QList<QByteArray>>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [&] {
            QList<QByteArray> pages;
            for (const Case& c : cases)
                pages << MarkdownPage::Document(text, c.shown, c.folder);
            return pages;
        }));
    QList<QByteArray> pages;
    for (const Case& c : cases)
        pages << MarkdownPage::Document(text, c.shown, c.folder);
    for (auto& asker : askers)
        EXPECT_EQ(asker.get(), pages);

    const QByteArray head = MarkdownPage::Head().toUtf8(), tail = MarkdownPage::Tail().toUtf8();
    const QByteArray escaped = "# Title\n\n&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; \xC3\xBC\n";
    EXPECT_EQ(pages[0], head + escaped + tail);
    QByteArray asText = head;
    asText.replace("<div id=\"raw-markdown-payload\" ", "<div id=\"raw-markdown-payload\" data-shown-as-text ");
    EXPECT_EQ(pages[1], asText + escaped + tail);
    QByteArray based = head;
    based.replace("<meta charset=\"utf-8\">", "<meta charset=\"utf-8\"><base href=\"file:///tmp/a%20b/\">");
    EXPECT_EQ(pages[2], based + escaped + tail);
}
