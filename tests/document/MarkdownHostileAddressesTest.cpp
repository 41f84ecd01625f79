// Documents that try to carry script or a refused address into the rendered page, its HTML export,
// its PDF or a click, in the real view: loaded whole, as a long document's second part and through
// edits. Behind the page's sanitiser, the view itself follows no link of a scheme the page refuses.
#include "MarkdownViewerFixture.h"
#include "WarningLog.h"

#include <QRegularExpression>

namespace {

QString hostileDocument() {
    return QString::fromUtf8(TestEnvironment::ReadFile(
        QStringLiteral(QUENDREL_TEST_SOURCE_DIR "/document/fixtures/hostile/refused-addresses.md")));
}

// Plain blocks enough for the page to render the text after them in its second part.
QString filler() {
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; text.size() < 110 * 1024; ++i)
        text +=
            QStringLiteral("Paragraph %1 with *emphasis*, `code` and a [link](https://example.com/%1).\n\n"
                           "- item %1\n- [ ] task %1\n\n")
                .arg(i);
    return text;
}

// A script function that lists what the elements under a root carry that they must not: an event
// attribute, or an address outside the page's schemes. A picture held in the document itself (a
// "data:" source, which the sanitiser keeps for pictures alone) is shown, never followed. Style
// text (an attribute, an element's) holds none of the hostile document's other hosts and files,
// no import, no font and no escape: its hostile forms are dropped whole.
const char* const RefusedScript =
    "(function(root) {"
    "  const allowed = new Set(['http', 'https', 'mailto', 'tel', 'recent']);"
    "  const addresses = new Set(['href', 'src', 'xlink:href', 'action', 'formaction', 'cite',"
    "    'poster', 'background', 'longdesc', 'data', 'srcset', 'ping', 'lowsrc', 'dynsrc', 'manifest',"
    "    'codebase', 'usemap']);"
    "  const fetching = /evil\\.example|file:|@import|@font-face|\\\\|url\\(\\s*['\"]?\\s*[\\/\\\\]{2}/i;"
    "  const found = [];"
    "  root.querySelectorAll('style').forEach(function(element) {"
    "    if (fetching.test(element.textContent)) found.push('STYLE ' + element.textContent);"
    "  });"
    "  root.querySelectorAll('*').forEach(function(element) {"
    "    Array.from(element.attributes).forEach(function(attribute) {"
    "      const name = attribute.name.toLowerCase();"
    "      if (name.startsWith('on')) found.push(element.nodeName + ' ' + name);"
    "      if ((name === 'style' || /url\\(/i.test(attribute.value)) && !addresses.has(name) &&"
    "          fetching.test(attribute.value))"
    "        found.push(element.nodeName + ' ' + name + '=' + attribute.value);"
    "      if (!addresses.has(name)) return;"
    "      const each = name === 'srcset' ? attribute.value.split(',').map(function(part) {"
    "        return part.trim().split(/\\s+/)[0]; }) : [attribute.value];"
    "      each.forEach(function(written) {"
    "        const address = written.replace(/^[\\u0000-\\u0020]+|[\\u0000-\\u0020]+$/g, '')"
    "                               .replace(/[\\t\\n\\r]/g, '');"
    "        if (/^[\\/\\\\]{2}/.test(address)) found.push(element.nodeName + ' ' + name + '=' + attribute.value);"
    "        const match = /^([a-z][a-z0-9+.\\-]*):/i.exec(address);"
    "        if (!match) return;"
    "        const scheme = match[1].toLowerCase();"
    "        if (scheme === 'data' && name === 'src' && /^(img|source|video|audio)$/i.test(element.nodeName) &&"
    "            address.startsWith('data:')) return;"
    "        if (!allowed.has(scheme)) found.push(element.nodeName + ' ' + name + '=' + attribute.value);"
    "      });"
    "    });"
    "  });"
    "  return found.join('\\n');"
    "})";

class MarkdownHostileAddressesTest : public MarkdownViewerTest {
protected:
    void SetUp() override {
        MarkdownViewerTest::SetUp();
        givePath();
    }
    // The export needs a document file.
    void givePath() {
        viewer->setPath(std::make_shared<FolderItem>(
            QDir(documentFolder()).filePath(QStringLiteral("doc.md")), FolderItem::PathMode::Native));
    }
    // A fresh view, whose first text is a full load.
    void freshViewer() {
        makeViewer();
        givePath();
    }
    // Shows markdown and waits until the whole of it is in the page (a long document's second part
    // included).
    void showWhole(const QString& markdown) {
        QSignalSpy complete(viewer.get(), &MarkdownViewer::ContentComplete);
        const bool first = !viewer->isLoaded();
        show(markdown);
        if (first) {
            ASSERT_TRUE(waitUntil([&] { return complete.size() > 0; })) << "the text never came whole";
        }
    }
    QString refusedInPage() {
        return eval(QString::fromLatin1(RefusedScript) +
                    QStringLiteral("(document.getElementById('content'))"));
    }
    QString refusedIn(const QString& html) {
        return eval(
            QString::fromLatin1(RefusedScript) +
            QStringLiteral("(new DOMParser().parseFromString(%1[0], 'text/html').documentElement)")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{html}).toJson(QJsonDocument::Compact))));
    }
    QString exported() {
        QSignalSpy ready(viewer.get(), &MarkdownViewer::HTMLReady);
        viewer->ToHTML(QStringLiteral("export"));
        if (!waitUntil([&] { return ready.size() > 0; })) {
            ADD_FAILURE() << "no export";
            return {};
        }
        return ready[0][1].toString();
    }
    // The page and its export hold nothing refused, and the style that fetches nothing from
    // elsewhere shows in the page and stays in the export; gives the export.
    QString checked(const char* how) {
        const QString page = refusedInPage();
        EXPECT_TRUE(page.isEmpty()) << how << ", the page: " << page.toStdString();
        EXPECT_EQ(eval(QStringLiteral("[getComputedStyle(document.getElementById('kept-style')).color,"
                                      " getComputedStyle(document.getElementById('kept-style')).paddingLeft,"
                                      " getComputedStyle(document.getElementById('kept-sheet')).color].join(' / ')")),
                  QStringLiteral("rgb(1, 2, 3) / 4px / rgb(4, 5, 6)"))
            << how;
        const QString html = exported();
        EXPECT_TRUE(html.contains(QLatin1String("https://example.com/kept"))) << how;
        EXPECT_TRUE(html.contains(QLatin1String("style=\"color: rgb(1, 2, 3); --gap: 2px; padding: calc(var(--gap) * 2); "
                                                "background: url(data:image/png;base64,AAAA)\"")))
            << how;
        EXPECT_TRUE(html.contains(QLatin1String("<style>#kept-sheet { color: rgb(4, 5, 6) }</style>"))) << how;
        const QString exportedRefused = refusedIn(html);
        EXPECT_TRUE(exportedRefused.isEmpty()) << how << ", the export: " << exportedRefused.toStdString();
        return html;
    }
};

TEST_F(MarkdownHostileAddressesTest, NothingRefusedReachesThePageTheExportOrThePdfWhereverABlockSits) {
    const QString hostile = hostileDocument();
    ASSERT_TRUE(hostile.contains(QLatin1String("javascript&colon;")));
    const QString tail = QStringLiteral("\n\nThe end.\n");
    const QString without = filler() + tail;
    const QString long_ = filler() + hostile + tail;

    // Loaded whole, and reached by typing its last character.
    showWhole(hostile);
    const QString whole = checked("loaded whole");
    freshViewer();
    showWhole(hostile.chopped(1));
    show(hostile);
    EXPECT_EQ(checked("typed"), whole);

    // In a long document's second part, and pasted into it by an edit: the same export.
    freshViewer();
    showWhole(long_);
    const QString second = checked("second part");
    const QString target = QDir(documentFolder()).filePath(QStringLiteral("hostile.pdf"));
    const FolderItem file(target, FolderItem::PathMode::Native);
    viewer->PrintToPDF(&file);
    freshViewer();
    showWhole(without);
    show(long_);
    EXPECT_EQ(checked("pasted"), second);

    // The PDF's links are those of the page's schemes, and it has some.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(target).size() > 0; }));
    const QString pdf = QString::fromLatin1(TestEnvironment::ReadFile(target));
    static const QRegularExpression uri(QStringLiteral("/URI\\s*\\(((?:[^()\\\\]|\\\\.)*)\\)"));
    QStringList uris, refused;
    for (const QRegularExpressionMatch& match : uri.globalMatch(pdf)) {
        uris << match.captured(1);
        if (!QRegularExpression(QStringLiteral("^(https?|mailto|tel|recent):"),
                                QRegularExpression::CaseInsensitiveOption)
                 .match(match.captured(1))
                 .hasMatch())
            refused << match.captured(1);
    }
    EXPECT_TRUE(uris.contains(QStringLiteral("https://example.com/kept")))
        << uris.join(u' ').left(400).toStdString();
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u' ').toStdString();
}

// The page never shows such a link, so one that still arrives (a click, a navigation) came past
// the page: it is dropped without asking the user, and noted in the log.
TEST_F(MarkdownHostileAddressesTest, TheViewFollowsNoLinkOfASchemeThePageRefuses) {
    const QString folder = documentFolder();
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("other.md")), "# other\n");
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("../outside.md")), "# outside\n");
    showWhole(QStringLiteral("# Links\n\n[kept](https://example.com/kept) [other](other.md)\n"));
    const QString folderUrl = QUrl::fromLocalFile(folder + QLatin1Char('/')).toString(QUrl::FullyEncoded);
    WarningLog log;
    const QStringList refused{
        QStringLiteral("javascript:top.x=1"),        QStringLiteral("JaVaScRiPt:top.x=1"),
        QStringLiteral("java\tscript:top.x=1"),      QStringLiteral(" \u0001vbscript:x"),
        QStringLiteral("data:text/html,x"),          QStringLiteral("smb://host/share"),
        QStringLiteral("file:///etc/passwd"),        QStringLiteral("FILE:///etc/hostname"),
        folderUrl + QStringLiteral("../outside.md"), QStringLiteral("about:blank"),
        QStringLiteral("a1:payload"),                QStringLiteral("h323:x"),
        QStringLiteral("//evil.example/share/x"),    QStringLiteral("\\\\evil.example\\share"),
        QStringLiteral("/\\evil.example/x"),          QStringLiteral("\t//evil.example/x"),
        QStringLiteral("file://evil.example/x.md")};
    for (const QString& href : refused)
        eval(QStringLiteral("executeInCorvelSync('linkPressed', %1[0]); ''")
                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{href}).toJson(QJsonDocument::Compact))));
    // A navigation of the page itself. (One to a scheme the engine does not know, made by no user's
    // gesture, the engine drops on its own.)
    eval(QStringLiteral("location.href = 'file:///etc/hostname'; ''"));
    const auto notes = [&] {
        return log.lines.filter(QStringLiteral("A link of the rendered page was not followed")).size();
    };
    EXPECT_TRUE(waitUntil([&] { return notes() == refused.size() + 1; }))
        << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(dialogs->History().isEmpty());
    EXPECT_TRUE(viewer->opened.empty());
    EXPECT_TRUE(viewer->external.isEmpty());

    // The page's own links are followed as before: a file of its folder opens, a web address asks.
    eval(QStringLiteral("executeInCorvelSync('linkPressed', %1[0]); ''")
             .arg(QString::fromUtf8(QJsonDocument(QJsonArray{folderUrl + QStringLiteral("other.md")})
                                        .toJson(QJsonDocument::Compact))));
    EXPECT_TRUE(waitUntil([&] { return viewer->opened.size() == 1; }));
    EXPECT_EQ(viewer->opened[0].first, QDir(folder).filePath(QStringLiteral("other.md")));
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    click(QStringLiteral("https://example.com/kept"));
    EXPECT_TRUE(waitUntil([&] { return viewer->external.size() == 1; }));
    EXPECT_EQ(dialogs->History().size(), 1);
    EXPECT_EQ(notes(), refused.size() + 1);
}

// Addresses built to hide their host behind characters that draw nothing or look like a slash, or to
// be read one way and opened another: each link's question names the host "Yes" opens, shows no
// hiding character, and what opens is the address it shows.
TEST_F(MarkdownHostileAddressesTest, AnExternalLinkOpensTheAddressItsQuestionShows) {
    const QString braille = QString(120, QChar(0x2800));
    const QString notes = QStringLiteral("\U0001D159").repeated(150);
    const struct {
        QString name;
        QString href; // as the document writes it, in HTML
        QString host;
        bool hostLine;
    } cases[] = {
        {QStringLiteral("blank"), QStringLiteral("https://www.good.example%1@127.0.0.1:28120/x").arg(braille),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("notes"), QStringLiteral("https://www.good.example%1@127.0.0.1:28120/x").arg(notes),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("slash"),
         QStringLiteral("https://good.example\u2215login\u2215\u2800\u2800\u2800.evil.example/b"),
         QStringLiteral("good.xn--examplelogin-ni5gf938taa.evil.example"), false},
        {QStringLiteral("fraction"), QStringLiteral("https://good.example\u2044login/b"),
         QStringLiteral("good.xn--examplelogin-xk0g"), false},
        {QStringLiteral("userslash"), QStringLiteral("https://good.example\u2215login@evil.example/b"),
         QStringLiteral("evil.example"), true},
        {QStringLiteral("tab"), QStringLiteral("https://good.exa&#9;mple/a&#10;b"),
         QStringLiteral("good.example"), false},
        // Without its slashes, with more or other ones, in capitals: the browser's reading.
        {QStringLiteral("noslash"), QStringLiteral("https:good.example@127.0.0.1:28220/ns1"),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("oneslash"), QStringLiteral("https:/good.example@127.0.0.1:28220/ns1"),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("threeslashes"), QStringLiteral("https:///good.example@127.0.0.1/ns1"),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("capitals"), QStringLiteral("HTTPS:good.example@127.0.0.1:28220/ns1"),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("backslashes"), QStringLiteral("https:\\\\good.example@127.0.0.1:28220\\ns1"),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("words"), QStringLiteral("http:www.good.example.account.verify.session@127.1:28220/"),
         QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("number"), QStringLiteral("https:good.example:pw@0x7f000001/"), QStringLiteral("127.0.0.1"),
         true},
        {QStringLiteral("mixed"), QStringLiteral("https:/\\evil.example"), QStringLiteral("evil.example"), false},
    };
    // Neither names a host a browser reaches: a blank, a joiner.
    QString markdown = QStringLiteral("# Links\n\n<a href=\"https://exa mple.com/\">unreadable</a>\n"
                                      "<a href=\"https:good.example@evil&#x200D;.example/\">joiner</a>\n");
    for (const auto& c : cases)
        markdown += QStringLiteral("<a href=\"%1\">%2</a>\n").arg(c.href, c.name);
    show(markdown);
    const auto clickNamed = [this](const QString& name) {
        return eval(QStringLiteral("(function() { const a = Array.from(document.querySelectorAll('a'))"
                                   ".find(function(a) { return a.textContent === '%1'; });"
                                   " if (!a) return 'missing'; a.click(); return 'clicked'; })()")
                        .arg(name));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const qsizetype asked = dialogs->History().size(), opened = viewer->external.size();
        dialogs->AnswerMessage(QStringLiteral("Yes"));
        ASSERT_EQ(clickNamed(c.name), QStringLiteral("clicked"));
        ASSERT_TRUE(waitUntil([&] { return viewer->external.size() == opened + 1; }));
        ASSERT_EQ(dialogs->History().size(), asked + 1);
        const QStringList lines = dialogs->History().last().Content.Explanation.split(QLatin1Char('\n'));
        const QUrl url = viewer->external.last();
        EXPECT_EQ(url.host(QUrl::FullyEncoded), c.host);
        EXPECT_EQ(QUrl::fromEncoded(lines.last().toUtf8()), url) << lines.last().toStdString();
        EXPECT_EQ(lines.last().toUtf8(), url.toEncoded());
        EXPECT_EQ(lines.mid(0, lines.size() - 1),
                  c.hostLine ? QStringList{QStringLiteral("This link goes to the host %1.").arg(c.host)}
                             : QStringList());
    }

    // An address that cannot be read has nothing to show or open: nothing is asked, and it is noted.
    WarningLog log;
    ASSERT_EQ(clickNamed(QStringLiteral("unreadable")), QStringLiteral("clicked"));
    ASSERT_EQ(clickNamed(QStringLiteral("joiner")), QStringLiteral("clicked"));
    EXPECT_TRUE(waitUntil([&] {
        return log.lines.filter(QStringLiteral("was not followed: an address that cannot be read")).size() == 2;
    })) << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(dialogs->History().size(), qsizetype(std::size(cases)));
    EXPECT_EQ(viewer->external.size(), qsizetype(std::size(cases)));
}

} // namespace
