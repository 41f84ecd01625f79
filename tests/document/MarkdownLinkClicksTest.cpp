// Links of the rendered page as the user meets them: the question an external link asks, shown in
// the real message box, and a left and a middle click on the same links, given with the mouse.
#include "MarkdownViewerFixture.h"
#include "PageMouse.h"
#include "WarningLog.h"

#include "platform/QtDialogService.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

class MarkdownLinkClicksTest : public MarkdownViewerTest {
protected:
    void SetUp() override {
        MarkdownViewerTest::SetUp();
        viewer->setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("doc.md")),
                                                     FolderItem::PathMode::Native));
    }

    // Where the first link whose href attribute is href stands in the view, brought into sight.
    QPoint linkCentre(const QString& href) {
        const QString selector =
            QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("a[href=\"%1\"]").arg(href)})
                                  .toJson(QJsonDocument::Compact));
        const QString at = eval(QStringLiteral("(function() { const a = document.querySelector(%1[0]);"
                                               " if (!a) return 'missing'; a.scrollIntoView({block: 'center'});"
                                               " const r = a.getBoundingClientRect();"
                                               " return Math.round(r.left + r.width / 2) + ',' +"
                                               "        Math.round(r.top + r.height / 2); })()")
                                    .arg(selector));
        const QStringList parts = at.split(u',');
        if (parts.size() != 2) {
            ADD_FAILURE() << href.toStdString() << ": " << at.toStdString();
            return {};
        }
        return {parts[0].toInt(), parts[1].toInt()};
    }

    // Presses and lets go of a mouse button over the link, as the user does.
    void mouseOn(const QString& href, Qt::MouseButton button) {
        QWidget* target = viewer->focusProxy() ? viewer->focusProxy() : viewer.get();
        const QPoint at = linkCentre(href);
        QTest::mousePress(target, button, {}, at);
        QTest::mouseRelease(target, button, {}, at);
    }
};

QLabel* explanationOf(QMessageBox* box) {
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

// A document's link whose address holds markup, or characters that turn the text around, asks its
// question in the real message box: the address shows as text (the characters of the markup and the
// hidden ones encoded, as the address carries them), nothing in it is a link, and a click on the
// text of the question opens nothing.
TEST_F(MarkdownLinkClicksTest, TheQuestionShowsAHostileAddressLiterallyAndNothingInItOpens) {
    DialogService::SetInstance(std::make_unique<QtDialogService>());
    const struct {
        QString markdown;
        QString href;
        QString shown;
    } cases[] = {
        {QStringLiteral("<a href=\"https://x.example/<a href='file:///etc/hostname'>open</a>\">L</a>"),
         QStringLiteral("https://x.example/<a href='file:///etc/hostname'>open</a>"),
         QStringLiteral("https://x.example/%3Ca%20href='file:///etc/hostname'%3Eopen%3C/a%3E")},
        {QStringLiteral("<a href=\"https://x.example/<b><font size=7>https://bank.example/</font></b><img "
                        "src='/usr/share/pixmaps/debian-logo.png'>\">L</a>"),
         QStringLiteral("https://x.example/<b><font size=7>https://bank.example/</font></b><img "
                        "src='/usr/share/pixmaps/debian-logo.png'>"),
         QStringLiteral(
             "https://x.example/%3Cb%3E%3Cfont%20size=7%3Ehttps://bank.example/%3C/font%3E%3C/b%3E%3Cimg%20"
             "src='/usr/share/pixmaps/debian-logo.png'%3E")},
        {QStringLiteral("<a href=\"https://example.com/&#x202E;moc.elgoog\">L</a>"),
         QStringLiteral("https://example.com/\u202Emoc.elgoog"), QStringLiteral("https://example.com/%E2%80%AEmoc.elgoog")},
    };
    for (const auto& c : cases) {
        show(QStringLiteral("# Link\n\n") + c.markdown + QStringLiteral("\n"));
        struct {
            bool answered = false;
            QString explanation;
            Qt::TextFormat format = Qt::AutoText;
            bool opensLinks = true;
        } seen;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                    box = found;
            if (!box || seen.answered)
                return;
            QLabel* label = explanationOf(box);
            if (!label)
                return;
            seen.answered = true;
            seen.explanation = label->text();
            seen.format = label->textFormat();
            seen.opensLinks = label->openExternalLinks();
            // A click on the text of the question, where a link would stand, then "No".
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() / 2, label->height() / 2));
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 4, label->height() / 2));
            QMetaObject::invokeMethod(box, [box] { QTest::keyClick(box, Qt::Key_Escape); }, Qt::QueuedConnection);
        });
        driver.start(20);
        mouseOn(c.href, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            if (!seen.answered)
                return false;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    return false;
            return true;
        })) << "no question for " << c.href.toStdString();
        EXPECT_EQ(seen.explanation, c.shown);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_FALSE(seen.opensLinks);
        EXPECT_TRUE(viewer->external.isEmpty());
        EXPECT_TRUE(viewer->opened.empty());
    }
}

// A middle click asks for a link in a new window: it opens what a left click on the same link opens
// (in a new window), refuses what it refuses, asks what it asks, and opens no window for a file
// that is not a document.
TEST_F(MarkdownLinkClicksTest, AMiddleClickFollowsALinkAsALeftClickDoes) {
    const QString folder = documentFolder();
    const QString other = QDir(folder).filePath(QStringLiteral("other.md"));
    const QString up = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("../other/x.md")));
    const QString spaced = QDir(folder).filePath(QStringLiteral("my notes.md"));
    const QString sub = QDir(folder).filePath(QStringLiteral("sub"));
    const QString sentinel = QDir(folder).filePath(QStringLiteral("sentinel.md"));
    const QString recent = QDir(folder).filePath(QStringLiteral("recent.md"));
    for (const QString& file : {other, up, spaced, sentinel, recent, QDir(sub).filePath(QStringLiteral("a.md"))})
        TestEnvironment::WriteFile(file, "# x\n");
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "notes\n");
    viewer->recents << BookmarkedFolderItem::FromSaveInfo(recent);
    const QString recentLink = QStringLiteral("recent://") + QString::fromUtf8(QUrl::toPercentEncoding(recent, "/"));

    const struct {
        QString href;
        QString opens; // the file opened, or empty
        bool asks;     // whether the external-link question is asked
    } links[] = {
        {QStringLiteral("other.md"), other, false},
        {QStringLiteral("../other/x.md"), up, false},
        {QStringLiteral("my%20notes.md#part"), spaced, false},
        {QStringLiteral("sub"), sub, false},
        {QStringLiteral("notes.txt"), {}, false},
        {QStringLiteral("missing.md"), {}, false},
        {recentLink, recent, false},
        {QStringLiteral("#end"), {}, false},
        {QStringLiteral("https://example.com/w"), {}, true},
        {QStringLiteral("mailto:a@example.com"), {}, true},
    };
    QString markdown = QStringLiteral("# Links\n\n[sentinel](sentinel.md)\n\n");
    for (const auto& link : links)
        markdown += QStringLiteral("- [%1](%1)\n").arg(link.href);
    markdown += QStringLiteral("\n# End\n");
    show(markdown);

    WarningLog log;
    const auto notes = [&] { return log.lines.filter(QStringLiteral("was not followed")).size(); };
    for (const auto& link : links) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
            const bool middle = button == Qt::MiddleButton;
            const auto how = [&] { return link.href.toStdString() + (middle ? " (middle)" : " (left)"); };
            viewer->opened.clear();
            dialogs->ClearHistory();
            const qsizetype notesBefore = notes();
            dialogs->AnswerMessage(QStringLiteral("No"));
            mouseOn(link.href, button);
            // A left click on the sentinel after it: once that has opened, the click before it has
            // been followed.
            mouseOn(QStringLiteral("sentinel.md"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] {
                return !viewer->opened.empty() && viewer->opened.back() == std::make_pair(sentinel, false);
            })) << how();
            viewer->opened.pop_back();
            std::vector<std::pair<QString, bool>> expected;
            if (!link.opens.isEmpty())
                expected.emplace_back(link.opens, middle);
            EXPECT_EQ(viewer->opened, expected) << how();
            EXPECT_EQ(dialogs->History().size(), link.asks ? 1 : 0) << how();
            EXPECT_EQ(notes(), notesBefore) << how() << log.lines.join(u'\n').toStdString();
            EXPECT_TRUE(viewer->external.isEmpty()) << how();
            // The page stays.
            EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile())) << how();
        }
    }
}

// A fragment link clicked finds what a browser's would: an anchor the writer placed by name, an id
// written in capitals, a heading by its text; a link to another document hands its fragment on.
TEST_F(MarkdownLinkClicksTest, AFragmentScrollsToTheIdOrAnchorItNamesAsWritten) {
    QString filler;
    for (int i = 0; i < 40; ++i)
        filler += QStringLiteral("Filler paragraph %1 between the places the links go to.\n\n").arg(i);
    const QString markdown = QStringLiteral("# Links\n\n[1](#temporaries) [tree](#module_symbol-tree_SymbolTree) "
                                            "[heading](#Far%20Heading) [other](other.md#Part%20Two)\n\n") +
                             filler + QStringLiteral("Text <a name=\"temporaries\"></a>with an anchor.\n\n") + filler +
                             QStringLiteral("<div id=\"module_symbol-tree_SymbolTree\">The tree.</div>\n\n") + filler +
                             QStringLiteral("## Far heading\n\n") + filler + filler;
    show(markdown);
    const auto topOf = [&](const QString& selector) {
        return eval(QStringLiteral("String(Math.round(document.querySelector('%1').getBoundingClientRect().top))")
                        .arg(selector))
            .toInt();
    };
    const struct {
        QString href;
        QString target;
    } links[] = {
        {QStringLiteral("#temporaries"), QStringLiteral("a[name=temporaries]")},
        {QStringLiteral("#module_symbol-tree_SymbolTree"), QStringLiteral("#module_symbol-tree_SymbolTree")},
        {QStringLiteral("#Far%20Heading"), QStringLiteral("#far-heading")},
    };
    for (const auto& link : links) {
        mouseOn(link.href, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return std::abs(topOf(link.target)) <= 2; }))
            << link.href.toStdString() << " left " << link.target.toStdString() << " at " << topOf(link.target);
    }
    const QString other = QDir(documentFolder()).filePath(QStringLiteral("other.md"));
    TestEnvironment::WriteFile(other, "# x\n");
    mouseOn(QStringLiteral("other.md#Part%20Two"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !viewer->opened.empty(); }));
    EXPECT_EQ(viewer->opened.back(), std::make_pair(other, false));
    EXPECT_EQ(viewer->openedFragments.back(), QStringLiteral("Part%20Two"));
}

// A document's links of pictures (an image map's area, a link of a vector picture), its forms and a
// refresh it asks for, and the addresses no browser reads, met with the mouse: the page
// stays (its file, no load, nothing shown in its place), each link is followed by the rule of any
// link of the page (an address no browser reads is dropped and noted, a document beside it opens,
// a web address asks) and no form is sent.
TEST_F(MarkdownLinkClicksTest, NoLinkFormOrRefreshOfADocumentMovesThePage) {
    const QString folder = documentFolder();
    const QString other = QDir(folder).filePath(QStringLiteral("other.md"));
    const QString sentinel = QDir(folder).filePath(QStringLiteral("sentinel.md"));
    for (const QString& file : {other, sentinel})
        TestEnvironment::WriteFile(file, "# x\n");
    const QString pixel = QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    const auto area = [&](const QString& id, const QString& href) {
        return QStringLiteral("<img id=\"%1\" src=\"%2\" width=\"80\" height=\"30\" usemap=\"#%1map\">"
                              "<map name=\"%1map\"><area shape=\"rect\" coords=\"0,0,80,30\" href=\"%3\"></map>")
            .arg(id, pixel, href);
    };
    const auto vector = [](const QString& id, const QString& attribute, const QString& href) {
        return QStringLiteral("<svg width=\"80\" height=\"30\"><a id=\"%1\" %2=\"%3\">"
                              "<rect width=\"80\" height=\"30\" fill=\"red\"/></a></svg>")
            .arg(id, attribute, href);
    };
    const auto byId = [](const QString& id) { return QStringLiteral("document.getElementById('%1')").arg(id); };
    const struct {
        QString html;
        QString element;
        QString opens = {};
        bool asks = false;
        bool unreadable = false;
    } cases[] = {
        {QStringLiteral("[L3](https:\\\\evil.example\\l3)"), QStringLiteral("document.querySelector('a[href*=evil]')"),
         {}, false, true},
        {QStringLiteral("[L9](http://[::1]/l9)"), QStringLiteral("document.querySelector('a[href*=l9]')"), {}, false, true},
        {area(QStringLiteral("m1"), QStringLiteral("http://%5B::1%5D/area")), byId(QStringLiteral("m1")), {}, false, true},
        {area(QStringLiteral("m2"), QStringLiteral("other.md")), byId(QStringLiteral("m2")), other},
        {area(QStringLiteral("m3"), QStringLiteral("https://example.com/area")), byId(QStringLiteral("m3")), {}, true},
        {vector(QStringLiteral("v1"), QStringLiteral("xlink:href"), QStringLiteral("http://%5B::1%5D/svg")),
         QStringLiteral("document.querySelector('#v1 rect')"), {}, false, true},
        {vector(QStringLiteral("v2"), QStringLiteral("xlink:href"), QStringLiteral("other.md")),
         QStringLiteral("document.querySelector('#v2 rect')"), other},
        {vector(QStringLiteral("v3"), QStringLiteral("href"), QStringLiteral("http://%5B::1%5D/svg")),
         QStringLiteral("document.querySelector('#v3 rect')"), {}, false, true},
        {QStringLiteral("<form action=\"http://%5B::1%5D/f\"><button id=\"s1\">Send</button></form>"),
         byId(QStringLiteral("s1"))},
        {QStringLiteral("<form action=\"../\" method=\"post\"><input id=\"s2\" type=\"submit\" value=\"Go\"></form>"),
         byId(QStringLiteral("s2"))},
    };
    QString markdown = QStringLiteral("# Links\n\n<meta http-equiv=\"refresh\" content=\"0;url=../\">\n\n"
                                      "[sentinel](sentinel.md)\n\n");
    for (const auto& c : cases)
        markdown += c.html + QStringLiteral("\n\n");
    show(markdown);
    const QUrl page = viewer->url();
    QSignalSpy loads(viewer->host(), &QWebEnginePage::loadStarted);
    QSignalSpy left(viewer->host(), &WebPageHost::PageLeft);

    WarningLog log;
    const auto unreadable = [&] { return log.lines.filter(QStringLiteral("an address that cannot be read")).size(); };
    qsizetype noted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        viewer->opened.clear();
        dialogs->ClearHistory();
        dialogs->AnswerMessage(QStringLiteral("No"));
        ASSERT_TRUE(PageMouse::Click(viewer.get(), c.element, Qt::LeftButton, WaitMs));
        // A click on the sentinel after it: once that has opened, the click before it has been
        // followed.
        ASSERT_TRUE(PageMouse::Click(viewer.get(), QStringLiteral("document.querySelector('a[href=\"sentinel.md\"]')"),
                                     Qt::LeftButton, WaitMs));
        ASSERT_TRUE(waitUntil([&] {
            return !viewer->opened.empty() && viewer->opened.back() == std::make_pair(sentinel, false);
        }));
        viewer->opened.pop_back();
        std::vector<std::pair<QString, bool>> expected;
        if (!c.opens.isEmpty())
            expected.emplace_back(c.opens, false);
        EXPECT_EQ(viewer->opened, expected);
        EXPECT_EQ(dialogs->History().size(), c.asks ? 1 : 0);
        noted += c.unreadable;
        EXPECT_EQ(unreadable(), noted) << log.lines.join(u'\n').toStdString();
        EXPECT_TRUE(viewer->external.isEmpty());
        EXPECT_EQ(viewer->url(), page);
    }
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(left.count(), 0);
}

} // namespace
