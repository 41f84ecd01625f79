// What the rendered page makes of Markdown: a corpus of tricky Markdown against its HTML as checked
// in, the grammars a page loads, and live updates by changed blocks against a fresh render of the
// same text.
//
// After a deliberate change of the page or its libraries, QUENDREL_UPDATE_FIXTURES=1 writes the
// corpus's HTML anew; the difference then shows in the repository.
#include "MarkdownViewerFixture.h"

#include "document/MarkdownFile.h"
#include "platform/Json.h"

#include <QRandomGenerator>

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString fixturePath(const QString& name) {
    return QDir(QStringLiteral(QUENDREL_TEST_SOURCE_DIR "/document/fixtures")).filePath(name);
}

TEST_F(MarkdownViewerTest, RendersTheCorpusAsCheckedInByALoadAndByAnUpdate) {
    const QString markdown =
        QString::fromUtf8(TestEnvironment::ReadFile(fixturePath(QStringLiteral("RenderCorpus.md"))));
    ASSERT_FALSE(markdown.isEmpty());
    show(markdown);
    const QString loaded = eval(QStringLiteral("corvelPage.html()"));
    const QString expectedPath = fixturePath(QStringLiteral("RenderCorpus.html"));
    if (qEnvironmentVariableIsSet("QUENDREL_UPDATE_FIXTURES"))
        TestEnvironment::WriteFile(expectedPath, loaded.toUtf8());
    EXPECT_EQ(loaded, QString::fromUtf8(TestEnvironment::ReadFile(expectedPath)));

    show(QStringLiteral("# Other\n"));
    show(markdown);
    EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), loaded);
}

// Documents past the size where the page's inline rules once ran out of budget, one paragraph of
// many wrapped lines and anchors never closed (each closes the one before): every block is
// formatted, the page and its HTML export hold the same elements, and the HTML file exported reads
// back as the page (a "pre" or "textarea" that starts with a blank line keeps it; a form the parser
// makes inside a form is not in the page either; a table written inside a paragraph or a link
// closes it, as the export's reader closes it, wrapper and all; what the sanitiser takes out leaves
// no link inside a link; a style sheet at the start stays in the body).
TEST_F(MarkdownViewerTest, EveryBlockOfLongAndConvertedDocumentsIsFormattedAndExportedAsShown) {
    QString prose;
    int paragraphs = 0;
    while (prose.size() < 3 * 1024 * 1024)
        prose += QStringLiteral("Paragraph %1 starts with *emphasis* and goes on\nwith **strong words**, a `code span` "
                                "and\na [link](https://example.com/%1) to somewhere,\nthen ends here.\n\n")
                     .arg(paragraphs++);
    QString wrapped = QStringLiteral("# Notes\n\n");
    for (int i = 0; i < 300; ++i)
        wrapped += QStringLiteral("Line %1 has *some* text and a [link](https://example.com/%1) in it.\n").arg(i);
    QString anchors = QStringLiteral("# Converted\n\n");
    for (int i = 0; i < 150; ++i)
        anchors += QStringLiteral("<a name=\"s%1\">\n\nSection %1: press <kbd>Enter</kbd>, then <b>wait</b>.\n\n").arg(i);
    const QString raw = QStringLiteral("# Raw\n\n<pre>\n\nafter a blank line</pre>\n\n<textarea>\n\n*kept*</textarea>\n\n"
                                       "<form><math><mtext></form><form>\n");
    const QString tables = QStringLiteral(
        "<p>A<table><tr><td>B</td></tr></table>C</p>\n\n"
        "Some *text* <table><tr><td>x</td></tr></table> and more.\n\n"
        "<a href=\"x\">a<table><tr><td><a href=\"y\">b</a></td></tr></table></a>\n\n"
        "<a href=\"x\">c<object><a href=\"y\">d</a></object>e</a>\n\n"
        "<p>F<hr>G</p>\n\n<p>H<ul><li>I</li></ul>J</p>\n");
    struct Case {
        QString name;
        QString text;
        QString counts; // em, strong, code, links, kbd, b, named anchors, forms: in the export
    };
    const QString n = QString::number(paragraphs);
    const QList<Case> cases = {
        {"3 MB of prose", prose, QStringList{n, n, n, n, "0", "0", "0", "0"}.join(u',')},
        {"a paragraph of 300 wrapped lines", wrapped, "300,0,0,300,0,0,0,0"},
        {"150 anchors never closed", anchors, "0,0,0,0,150,150,150,0"},
        {"raw HTML the parser reads back otherwise", raw, "0,0,0,0,0,0,0,1"},
        {"tables and lists inside paragraphs and links", tables, "1,0,0,4,0,0,0,0"},
        {"a style sheet first", QStringLiteral("<style>p { color: red }</style>\n\nText.\n"), "0,0,0,0,0,0,0,0"},
    };
    // The file the program writes, read as a browser reads it; the page's nodes out of their
    // containers.
    const QString counts = QStringLiteral(
        "(function(start) {"
        "  const body = new DOMParser().parseFromString(start + corvelPage.html(), 'text/html').body;"
        "  const exported = document.createElement('div');"
        "  exported.append(...body.childNodes);"
        "  const content = document.getElementById('content');"
        "  const shown = document.createElement('div');"
        "  const grouped = content.classList.contains('grouped');"
        "  Array.from(content.childNodes).forEach(function(child) {"
        "    (grouped ? Array.from(child.childNodes) : [child]).forEach(function(node) { shown.appendChild(node.cloneNode(true)); });"
        "  });"
        "  exported.normalize();"
        "  shown.normalize();"
        "  const selectors = ['em', 'strong', 'code', 'a[href]:not(.header-anchor)', 'kbd', 'b', 'a[name]', 'form'];"
        "  return selectors.map(function(s) { return exported.querySelectorAll(s).length; }).join() +"
        "    (exported.isEqualNode(shown) ? '' : ' read back otherwise: ' + exported.innerHTML + ' for ' + shown.innerHTML);"
        "})(%1)");
    // What the file holds before the content.
    const QString start = Json::Quote(QString::fromUtf8(MarkdownFile::HTMLFileText(QString())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        show(c.text);
        EXPECT_EQ(eval(counts.arg(start)).left(600), c.counts);
    }
    // The leading blank lines are in the page.
    show(raw);
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content pre').textContent")),
              QStringLiteral("\nafter a blank line"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content textarea').value")), QStringLiteral("\n*kept*"));
}

// The page carries the library's core and its own grammar; the others come from the host as code
// names them, with the grammars they embed.
TEST_F(MarkdownViewerTest, LoadsTheGrammarsItsCodeNames) {
    const auto languages = [&] {
        return eval(QStringLiteral("hljs.listLanguages().sort().join(',')")).split(u',');
    };
    show(QStringLiteral("# Code\n\n```elixir\nIO.puts(1)\n```\n\n```ts\nlet a: number = 1;\n```\n"));
    const QStringList first = languages();
    EXPECT_TRUE(first.contains(QStringLiteral("elixir")));
    EXPECT_TRUE(first.contains(QStringLiteral("typescript")));
    EXPECT_TRUE(first.contains(QStringLiteral("corvel")));
    EXPECT_FALSE(first.contains(QStringLiteral("haskell")));
    EXPECT_FALSE(first.contains(QStringLiteral("python")));
    EXPECT_LT(first.size(), 10) << first.join(u',').toStdString();
    EXPECT_EQ(
        eval(QStringLiteral("String(document.querySelectorAll('code.language-elixir .hljs-number').length)")),
        QStringLiteral("1"));

    // A language that comes with an update is loaded then; one that no grammar knows stays plain.
    show(QStringLiteral("# Code\n\n```HASKELL\nmain = print 1\n```\n\n```nosuchlanguage\nplain\n```\n"));
    EXPECT_TRUE(languages().contains(QStringLiteral("haskell")));
    EXPECT_NE(eval(QStringLiteral("document.querySelector('code.language-HASKELL').innerHTML")),
              QStringLiteral("main = print 1\n"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('code.language-nosuchlanguage').innerHTML")),
              QStringLiteral("plain\n"));

    // A block that names no language is detected among all of them.
    show(QStringLiteral("# Code\n\n```\n<?php echo 1; ?>\n```\n"));
    EXPECT_GT(languages().size(), 190);
}

// The first code blocks are coloured with the render, the others soon after without being asked;
// reading the content's HTML has them all coloured at once.
TEST_F(MarkdownViewerTest, ColoursEveryCodeBlockOfALongDocument) {
    QString text = QStringLiteral("# Code\n\n");
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("```js\nlet v%1 = %1;\n```\n\n").arg(i);
    show(text);
    const QString coloured =
        QStringLiteral("String(document.querySelectorAll('code[data-highlighted]').length)");
    EXPECT_TRUE(waitUntil([&] { return eval(coloured) == QStringLiteral("120"); }))
        << eval(coloured).toStdString();

    show(text + QStringLiteral("```js\nlet last = 1;\n```\n"));
    EXPECT_EQ(eval(QStringLiteral("String((corvelPage.html().match(/data-highlighted/g) || []).length)")),
              QStringLiteral("121"));
}

// Colouring one very long line takes every grammar seconds (one of 17,000 punctuation characters,
// in a fence named or not, held the page's report that long): such code stays plain, while code with
// ordinary lines, and long code without a long line, is coloured as before. Reading the HTML waits
// for no colouring of it.
TEST_F(MarkdownViewerTest, CodeWithAVeryLongLineIsLeftUncoloured) {
    const QString punctuation(17000, u'&');
    QString manyLines;
    for (int i = 0; i < 200; ++i)
        manyLines += QStringLiteral("let value%1 = %1; // an ordinary line of code\n").arg(i);
    struct Case {
        const char* name;
        QString code;
        bool coloured;
    };
    const Case cases[] = {
        {"unlabelled, one long line", QStringLiteral("```\n") + punctuation + QStringLiteral("\n```\n"), false},
        {"unlabelled, left open", QStringLiteral("```\n") + punctuation + QStringLiteral("\n"), false},
        {"labelled, one long line", QStringLiteral("```js\n") + punctuation + QStringLiteral("\n```\n"), false},
        {"unlabelled, a line of 1,500", QStringLiteral("```\n") + QString(1500, u'&') + QStringLiteral("\n```\n"), false},
        {"labelled, a line of 1,500", QStringLiteral("```js\n") + QString(1500, u'&') + QStringLiteral("\n```\n"), true},
        {"unlabelled, many short lines", QStringLiteral("```\n") + manyLines + QStringLiteral("```\n"), true},
        {"unlabelled, one short line", QStringLiteral("```\nlet x = 1;\n```\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(QStringLiteral("# Before\n\n") + c.code + QStringLiteral("\n# After\n"));
        // A fence left open takes the rest of the document.
        ASSERT_EQ(trees.back().size(), c.code.endsWith(QStringLiteral("```\n")) ? 2u : 1u);
        const QString html = eval(QStringLiteral("corvelPage.html()"));
        EXPECT_EQ(html.contains(QStringLiteral("data-highlighted")), c.coloured);
    }
}

// Edits that keep to one block, that reach others (a fence left open, a reference definition, raw
// HTML left open, a heading whose id others must give way to) and that move blocks.
struct Edit {
    const char* what;
    QString (*apply)(const QString& text, QRandomGenerator& random);
};

qsizetype lineStart(const QString& text, QRandomGenerator& random) {
    const qsizetype at = random.bounded(qsizetype(text.size()));
    return text.lastIndexOf(QLatin1Char('\n'), at) + 1;
}

const Edit edits[] = {
    {"insert a character",
     [](const QString& text, QRandomGenerator& random) {
         QString out = text;
         out.insert(random.bounded(qsizetype(text.size())), QStringLiteral("x*_`|#>-").at(random.bounded(8)));
         return out;
     }},
    {"delete a run",
     [](const QString& text, QRandomGenerator& random) {
         QString out = text;
         out.remove(random.bounded(qsizetype(text.size())), 1 + random.bounded(30));
         return out;
     }},
    {"add a heading",
     [](const QString& text, QRandomGenerator& random) {
         QString out = text;
         out.insert(lineStart(text, random), QStringLiteral("\n## Section 2\n\n"));
         return out;
     }},
    {"open a fence",
     [](const QString& text, QRandomGenerator& random) {
         QString out = text;
         out.insert(lineStart(text, random), QStringLiteral("\n```\n"));
         return out;
     }},
    {"define a reference",
     [](const QString& text, QRandomGenerator& random) {
         QString out = text;
         out.insert(lineStart(text, random), QStringLiteral("\n[ref]: https://example.com/changed\n\n"));
         return out;
     }},
    {"move a line",
     [](const QString& text, QRandomGenerator& random) {
         QStringList lines = text.split(QLatin1Char('\n'));
         lines.move(random.bounded(qsizetype(lines.size())), random.bounded(qsizetype(lines.size())));
         return lines.join(QLatin1Char('\n'));
     }},
    {"leave a div open",
     [](const QString& text, QRandomGenerator& random) {
         QString out = text;
         out.insert(lineStart(text, random), QStringLiteral("\n<div>\n\n"));
         return out;
     }},
};

QString longDocument() {
    QString text = QStringLiteral(
        "# Long document\n\nSee [the reference][ref] and [ref].\n\n[ref]: https://example.com/r\n\n");
    for (int i = 0; i < 24; ++i)
        text +=
            QStringLiteral("## Section %1\n\nParagraph %1 with **bold**, *em* and `code`, a [link](other.md) "
                           "and [ref].\n\n- one\n- two\n  - nested %1\n\n| a | b |\n|:-|-:|\n| %1 | y |\n\n"
                           "```%2\nlet value%1 = \"text\"; // note\n```\n\n> quoted %1\n\n")
                .arg(i)
                .arg(QStringList{QStringLiteral("js"), QStringLiteral("python"), QStringLiteral("rust"),
                                 QStringLiteral("")}
                         .at(i % 4));
    return text;
}

TEST_F(MarkdownViewerTest, LiveUpdatesGiveTheContentOfAFreshRender) {
    QString text = longDocument();
    show(text);
    QRandomGenerator random(20261213);
    int kept = 0;
    for (int round = 0; round < 14; ++round) {
        const Edit& edit = edits[round % std::size(edits)];
        text = edit.apply(text, random);
        // A node of the first block is marked; it outlives an update that keeps that block.
        eval(QStringLiteral(
            "document.querySelector('#content h1').dataset.probe = 'kept'; ''"));
        show(text);
        if (eval(QStringLiteral("String(document.querySelectorAll('[data-probe]').length)")) ==
            QStringLiteral("1")) {
            ++kept;
            eval(QStringLiteral("delete document.querySelector('[data-probe]').dataset.probe; ''"));
        }
        const QString updated = eval(QStringLiteral("corvelPage.html()"));
        const QString fresh = freshRender(text);
        EXPECT_EQ(updated, fresh) << "round " << round << ": " << edit.what;
    }
    // Edits before the one that leaves raw HTML open mostly keep the first block, and the update
    // reused it; from there on every update renders the whole text.
    EXPECT_GE(kept, 4);
}

// Updates travel as the characters that changed; the page ends up with the text it was given
// whatever its line ends and null characters, and a page that holds another text than the view
// believes is sent the whole text.
TEST_F(MarkdownViewerTest, EditsReachThePageAsTheWholeTextWould) {
    QString text = longDocument();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    text.insert(text.indexOf(QStringLiteral("Paragraph 3")), QChar(0));
    show(text);
    const QString payload = QStringLiteral("document.getElementById('raw-markdown-payload').textContent");
    const auto asPage = [](QString markdown) {
        return markdown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
            .remove(QChar(0));
    };
    EXPECT_EQ(eval(payload), asPage(text));
    // An edit inside a paragraph keeps the paragraph's node.
    const QString paragraph5 = QStringLiteral("Array.from(document.querySelectorAll('#content p'))"
                                              ".find(p => p.textContent.startsWith('Paragraph 5'))");
    eval(paragraph5 + QStringLiteral(".probe = 'kept'; ''"));
    const QStringList edits{QStringLiteral("Paragraph 5 with"), QStringLiteral("Paragraph 5 reworded with"),
                            QStringLiteral("quoted 7"), QStringLiteral("quoted seven\r\n\r\n## Added\r"),
                            QStringLiteral("## Section 0"), QStringLiteral("## Section zero"),
                            // Characters that share their first or last UTF-16 unit.
                            QStringLiteral("Paragraph 6"),
                            QStringLiteral("Paragraph 6 \U0001F600 \U0001F600"),
                            QStringLiteral("\U0001F600 \U0001F600"), QStringLiteral("\U0001F601 \U0001F680"),
                            QStringLiteral("\U0001F601 \U0001F680"), QStringLiteral("\U0001F601 \U00010680")};
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2) {
        text.replace(edits[i], edits[i + 1]);
        show(text);
        EXPECT_EQ(eval(payload), asPage(text)) << i;
        EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text)) << i;
    }
    EXPECT_EQ(eval(QStringLiteral("String(%1.probe)").arg(paragraph5)), QStringLiteral("kept"));

    // The page is given another text behind the view's back: the next edit is refused and the
    // whole text follows, with one headings report.
    size_t before = trees.size();
    eval(QStringLiteral("corvelPage.update('something else'); ''"));
    ASSERT_EQ(eval(payload), QStringLiteral("something else"));
    // Its own headings report (none left) comes first.
    EXPECT_TRUE(waitUntil([&] { return trees.size() == before + 1; }));
    text.replace(QStringLiteral("Paragraph 9 with"), QStringLiteral("Paragraph nine with"));
    before = trees.size();
    show(text);
    EXPECT_TRUE(waitUntil([&] { return eval(payload) == asPage(text); }));
    EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text));
    QTest::qWait(300);
    EXPECT_EQ(trees.size(), before + 1);
}

// Typing lexes only the blocks around the edit; whatever is typed, the page shows what a lexer
// pass over the whole text gives (the page shown again from its whole text changes nothing).
TEST_F(MarkdownViewerTest, TypingShowsWhatTheWholeTextGives) {
    QString text =
        longDocument() + QStringLiteral("Text\n===\n\n    indented code\n\n1. one\n2. two\n\n  lazy\n"
                                        "> quote\ncontinued\n\n- [ ] task\n- [x] done\n\n***\n\nlast line\n");
    show(text);
    QRandomGenerator random(7041);
    const QString typed = QStringLiteral("x \n\n`*_#>-=|[]():1.\t");
    for (int round = 0; round < 120; ++round) {
        const qsizetype at = random.bounded(text.size() + 1);
        if (random.bounded(3) == 0 && at < text.size())
            text.remove(at, 1 + random.bounded(qMin<qsizetype>(4, text.size() - at)));
        else
            text.insert(at, typed.at(random.bounded(typed.size())));
        show(text);
        const QString shown = eval(QStringLiteral("corvelPage.html()"));
        eval(QStringLiteral(
            "corvelPage.update(document.getElementById('raw-markdown-payload').textContent); ''"));
        ASSERT_EQ(shown, eval(QStringLiteral("corvelPage.html()"))) << "round " << round;
    }
}

// Typing at the very start of a long document (into its first heading, which turns into a
// paragraph, and taking it back) lexes only the blocks there, as typing further down does; a pass
// of the lexer over the whole text would cost most of an update on a long document.
TEST_F(MarkdownViewerTest, TypingAtTheStartLexesOnlyTheFirstBlocks) {
    QString original = QStringLiteral("# Start\n\n");
    for (int i = 0; i < 30; ++i)
        original += QStringLiteral("## Section %1\n\nParagraph %1 with *em* and a [link](other.md).\n\n"
                                   "- one\n- two\n\n| a | b |\n|---|---|\n| %1 | y |\n\n```js\nlet v = %1;\n```\n\n")
                        .arg(i);
    show(original);
    // The longest text the lexer is given, whole texts and stretches alike.
    eval(QStringLiteral("const lexText = marked.Lexer.prototype.lex;"
                        "marked.Lexer.prototype.lex = function(src) {"
                        "  window.longestLexed = Math.max(window.longestLexed || 0, String(src).length);"
                        "  return lexText.apply(this, arguments);"
                        "}; ''"));
    const QStringList texts{QStringLiteral("w") + original, QStringLiteral("wombat burst ") + original,
                            QStringLiteral("wombat burst\n\n") + original, original,
                            original.mid(original.indexOf(QLatin1Char('\n')) + 1)};
    for (const QString& text : texts) {
        eval(QStringLiteral("window.longestLexed = 0; ''"));
        show(text);
        EXPECT_LT(eval(QStringLiteral("String(window.longestLexed)")).toInt(), 500) << text.left(30).toStdString();
        EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text)) << text.left(30).toStdString();
    }
}

// Heading ids count the headings before them that share their slug. An edit that neither takes a
// heading away nor puts one in leaves every id as it was; one that does, at the top level or inside
// a quote or a list, moves the numbers of the headings after it.
TEST_F(MarkdownViewerTest, EditsGiveTheHeadingIdsOfAFreshRender) {
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("## Intro\n\nParagraph %1 about the intro.\n\n> quoted %1\n\n- item %1\n\n").arg(i);
    show(text);
    const struct {
        const char* what;
        QString from, to;
    } edits[] = {
        {"typing in a paragraph", "Paragraph 3 about", "Paragraph 3 all about"},
        {"a paragraph made a heading", "Paragraph 2 about the intro.", "## Intro"},
        {"a heading in a quote", "> quoted 4", "> ## Intro"},
        {"a heading in a list", "- item 5", "- ## Intro"},
        {"a heading made a paragraph", "## Intro\n\nParagraph 1", "Intro\n\nParagraph 1"},
        {"a heading renamed", "## Intro\n\nParagraph 7", "## Outro\n\nParagraph 7"},
        {"typing in a heading's paragraph", "Paragraph 9 about", "Paragraph 9 just about"},
        {"a quoted heading taken back", "> ## Intro", "> quoted 4"},
        // Slugs that ids of another slug's numbers take, put in, renamed and taken away: the
        // headings of the same stem move their numbers, the others keep their ids.
        {"a heading whose slug a number gives", "Paragraph 4 about the intro.", "## Intro 1"},
        {"a heading made a number of that one", "Paragraph 6 about the intro.", "## Intro-1 1"},
        {"the first of them renamed", "## Intro 1\n", "## Intro 2\n"},
        {"a heading of another stem put in first", "## Intro\n\nParagraph 0", "## Outro 7\n\n## Intro\n\nParagraph 0"},
        {"the numbered ones taken away", "## Intro 2\n", "Intro 2\n"},
        {"and the other", "## Intro-1 1\n", "Intro-1 1\n"},
    };
    for (const auto& edit : edits) {
        ASSERT_TRUE(text.contains(edit.from)) << edit.what;
        text.replace(text.indexOf(edit.from), edit.from.size(), edit.to);
        show(text);
        EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text)) << edit.what;
    }
}

// Link definitions inside quotes and list items count as those at the top level do: an edit that
// changes, takes away, adds or nests one reaches every link to its label, as a fresh render of the
// text shows it, and the first definition of a label wins wherever it stands.
TEST_F(MarkdownViewerTest, EditsOfDefinitionsInQuotesAndListsReachTheirLinks) {
    QString text = QStringLiteral("# Links\n\nSee [foo] and [bar].\n\n");
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("## Part %1\n\nParagraph %1.\n\n").arg(i);
    text += QStringLiteral("> [foo]: /one\n\nBetween.\n\n- item\n- [bar]: /bar-one\n\n");
    for (int i = 6; i < 12; ++i)
        text += QStringLiteral("## Part %1\n\nParagraph %1.\n\n").arg(i);
    show(text);
    const auto hrefs = [this] {
        return eval(QStringLiteral("Array.from(document.querySelectorAll('#content p a'), a => a.getAttribute('href')).join(' ')"));
    };
    EXPECT_EQ(hrefs(), QStringLiteral("/one /bar-one"));
    const struct {
        const char* what;
        QString from, to;
        const char* links;
    } edits[] = {
        {"a quoted definition changed", "> [foo]: /one", "> [foo]: /two", "/two /bar-one"},
        {"a definition in a list item changed", "- [bar]: /bar-one", "- [bar]: /bar-two", "/two /bar-two"},
        {"a quoted definition taken away", "> [foo]: /two\n\n", "", "/bar-two"},
        {"a quoted definition put back", "Between.", "> [foo]: /three\n\nBetween.", "/three /bar-two"},
        {"a definition in a list in a quote", "> [foo]: /three", "> - [foo]: /nested", "/nested /bar-two"},
        {"a top-level definition after the quoted one", "## Part 9", "[foo]: /top\n\n## Part 9", "/nested /bar-two"},
        {"the quoted one taken away", "> - [foo]: /nested\n\n", "", "/top /bar-two"},
        {"a quoted one put before the top-level one", "## Part 2", "> [foo]: /quoted\n\n## Part 2",
         "/quoted /bar-two"},
    };
    for (const auto& edit : edits) {
        ASSERT_TRUE(text.contains(edit.from)) << edit.what;
        text.replace(text.indexOf(edit.from), edit.from.size(), edit.to);
        show(text);
        EXPECT_EQ(hrefs(), QLatin1String(edit.links)) << edit.what;
        EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text)) << edit.what;
    }
}

// Ids that the document gives elements in its own HTML are given to no heading, wherever they
// stand and however the document is edited.
TEST_F(MarkdownViewerTest, HeadingIdsGiveWayToIdsTheDocumentWrites) {
    QString text = QStringLiteral("<a id=\"overview\"></a>\n\n## Overview\n\nText.\n\n## Details\n\nMore.\n\n"
                                  "<span id=\"details\">x</span>\n");
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("\nParagraph %1.\n").arg(i);
    show(text);
    const auto ids = [this] {
        return eval(QStringLiteral("Array.from(document.querySelectorAll('#content h2'), h => h.id + '>' + "
                                   "h.querySelector('a.header-anchor').getAttribute('href')).join(' ')"));
    };
    EXPECT_EQ(ids(), QStringLiteral("overview-1>#overview-1 details-1>#details-1"));
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('overview').tagName")), QStringLiteral("A"));
    const struct {
        const char* what;
        QString from, to;
        const char* ids;
    } edits[] = {
        {"the document's id taken away", "<a id=\"overview\"></a>\n\n", "", "overview>#overview details-1>#details-1"},
        {"an id the next number would take", "Paragraph 2.", "<p id=\"details-1\">y</p>",
         "overview>#overview details-2>#details-2"},
        // The document's ids stand in blocks the edit keeps.
        {"a heading put in far from them", "Paragraph 4.", "## Details",
         "overview>#overview details-2>#details-2 details-3>#details-3"},
        {"a heading's text typed", "## Details", "## Detail",
         "overview>#overview detail>#detail details-2>#details-2"},
    };
    for (const auto& edit : edits) {
        ASSERT_TRUE(text.contains(edit.from)) << edit.what;
        text.replace(text.indexOf(edit.from), edit.from.size(), edit.to);
        show(text);
        EXPECT_EQ(ids(), QLatin1String(edit.ids)) << edit.what;
        EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text)) << edit.what;
    }
}

// A style rule that selects any element by the one before it has the engine restyle every block
// after a block added to or taken from the content: on a long document, a heading typed into a
// paragraph at its start cost a second and more. No rule of the page reaches the content's blocks
// that way, and a legend's follower elsewhere is still laid out below the legend.
TEST_F(MarkdownViewerTest, NoStyleRuleSelectsTheContentsBlocksByTheirNeighbours) {
    show(QStringLiteral("<fieldset><legend>Legend</legend><p>After the legend</p></fieldset>\n\n"
                        "<legend>Loose</legend>\n\n<p>After a loose legend</p>\n"));
    // Each selector of the page's rules that has a sibling combinator and whose last compound
    // names no element, class, id or attribute (text in parentheses taken out first), unless
    // that compound leaves the content's blocks out, whether they are in containers or not.
    const QString open = eval(QStringLiteral(R"JS((function() {
  const found = [];
  const bare = function(selector) {
    let flat = selector, previous;
    do { previous = flat; flat = flat.replace(/\([^()]*\)/g, '()'); } while (flat !== previous);
    if (!/[+~]/.test(flat)) return false;
    const subject = flat.split(/\s*[>+~\s]\s*/).pop();
    return !/^[a-zA-Z.#\[]/.test(subject) &&
           !(/:not\(#content\s*>\s*\*\)/.test(selector) && /:not\(#content\.grouped\s*>\s*\*\s*>\s*\*\)/.test(selector));
  };
  const scan = function(list) {
    for (const rule of list.cssRules) {
      if (rule.cssRules && !rule.selectorText) scan(rule);
      else if (rule.selectorText) rule.selectorText.split(/,\s*(?![^()]*\))/).forEach(function(selector) {
        if (bare(selector)) found.push(selector);
      });
    }
  };
  Array.from(document.styleSheets).forEach(scan);
  return found.join(' | ');
})())JS"));
    EXPECT_EQ(open, QString());
    EXPECT_EQ(eval(QStringLiteral("getComputedStyle(document.querySelector('fieldset p')).clear")),
              QStringLiteral("left"));
}

// A long document's blocks are held in containers, which skip their rendering while off screen.
// Every container but the first starts with a paragraph of the document's own, so that the
// containers change nothing of the layout; none is empty or grown far past its size.
const char* CheckContainers = R"JS((function() {
  const c = document.getElementById('content');
  if (!c.classList.contains('grouped')) return 'not grouped';
  const boxes = Array.from(c.childNodes);
  for (let i = 0; i < boxes.length; i++) {
    const box = boxes[i], first = box.firstChild;
    if (box.nodeName !== 'DIV') return 'not a container: ' + box.nodeName;
    if (!first) return 'container ' + i + ' is empty';
    if (i > 0 && !(first.nodeName === 'P' && first.attributes.length === 0))
      return 'container ' + i + ' starts with ' + (first.outerHTML || first.nodeValue).slice(0, 60);
    if (box.childElementCount > 400) return 'container ' + i + ' holds ' + box.childElementCount;
  }
  return 'containers ' + boxes.length;
})())JS";

// Lays the content out with nothing skipped (each container and block with the containment that
// skipping gives them), grouped and then with the containers taken out; the positions and sizes
// of the blocks and of what they hold must be the same. Gives "same" and the number of elements
// measured, or the first difference. The page's HTML must be what the content holds without them.
const char* CompareWithoutContainers = R"JS((function() {
  const c = document.getElementById('content');
  const html = corvelPage.html();
  const style = document.createElement('style');
  style.textContent = '#content>*{content-visibility:visible!important;contain:layout style paint!important}';
  document.head.appendChild(style);
  const containers = new Set(Array.from(c.children));
  // Positions in the page: the first block's top margin meets the content's own without containers.
  const measure = function() {
    const top = document.documentElement.getBoundingClientRect().top;
    const all = Array.from(c.querySelectorAll('*')).filter(function(e) { return !containers.has(e); });
    const boxes = all.map(function(e) {
      const r = e.getBoundingClientRect();
      return e.tagName + ' ' + (r.top - top).toFixed(2) + ' ' + r.height.toFixed(2);
    });
    boxes.push('page ' + document.documentElement.getBoundingClientRect().height.toFixed(2));
    return boxes;
  };
  const grouped = measure();
  const nodes = [];
  Array.from(c.childNodes).forEach(function(box) { nodes.push.apply(nodes, Array.from(box.childNodes)); });
  c.classList.remove('grouped');
  c.replaceChildren.apply(c, nodes);
  const plain = measure();
  if (c.innerHTML !== html) return 'the page gives other HTML than its blocks hold';
  if (grouped.length !== plain.length) return 'counts differ: ' + grouped.length + ' ' + plain.length;
  for (let i = 0; i < plain.length; i++)
    if (grouped[i] !== plain[i]) return 'element ' + i + ': grouped ' + grouped[i] + ', without containers ' + plain[i];
  return 'same ' + plain.length;
})())JS";

// Blocks of every kind, with their margins at the edges of containers: headings (top margin),
// quotes and lists whose last paragraph has a bottom margin, rules, raw HTML with margins of its
// own, and paragraphs written in HTML with attributes. Six sections hold 26 elements, so that the
// containers' ends fall on blocks of every kind.
QString groupedDocument(int sections) {
    QString text = QStringLiteral("# Grouped\n\n");
    for (int i = 0; i < sections; ++i) {
        text += QStringLiteral("## Part %1 with *em*\n\nText %1 in plain words.\n\n").arg(i);
        switch (i % 6) {
        case 0: text += QStringLiteral("> quoted %1\n>\n> second\n\n").arg(i); break;
        case 1: text += QStringLiteral("- one\n\n- two %1\n\n").arg(i); break;
        case 2: text += QStringLiteral("```js\nlet v = %1;\n```\n\nNote %1.\n\n").arg(i); break;
        case 3: text += QStringLiteral("<div style=\"margin-bottom:-12px\">raw %1</div>\n\n").arg(i); break;
        case 4: text += QStringLiteral("<p style=\"margin-top:30px\">styled %1</p>\n\n***\n\n").arg(i); break;
        default: text += QStringLiteral("| a | b |\n|---|---|\n| %1 | y |\n\n").arg(i); break;
        }
        text += QStringLiteral("Closing %1.\n\n").arg(i);
    }
    return text;
}

TEST_F(MarkdownViewerTest, ContainersChangeNothingOfTheLayoutOrTheHtml) {
    show(groupedDocument(150));
    const QString containers = eval(QString::fromLatin1(CheckContainers));
    ASSERT_TRUE(containers.startsWith(QStringLiteral("containers "))) << containers.toStdString();
    EXPECT_GE(containers.mid(11).toInt(), 4);
    const QString compared = eval(QString::fromLatin1(CompareWithoutContainers));
    EXPECT_TRUE(compared.startsWith(QStringLiteral("same "))) << compared.toStdString();
}

// The section in view is reported as the page scrolls, wherever the blocks lie, in containers
// drawn or skipped: the first link at or below the viewport's top names it.
TEST_F(MarkdownViewerTest, TheSectionInViewIsReportedAsThePageScrolls) {
    show(groupedDocument(300));
    QStringList reported;
    QObject::connect(viewer.get(), &MarkdownViewer::ScrollChanged, [&](const QString& id) { reported << id; });
    for (const int part : {250, 3, 140, 299}) {
        const QString id = QStringLiteral("part-%1-with-em").arg(part);
        // The heading's anchor a little below the viewport's top; the link before it is a section
        // above.
        eval(QStringLiteral("(function() { const a = document.querySelector('a.header-anchor[href=\"#%1\"]');"
                            " window.scrollTo(0, a.getBoundingClientRect().top + window.scrollY - 20); return ''; })()")
                 .arg(id));
        EXPECT_TRUE(waitUntil([&] { return !reported.isEmpty() && reported.back() == id; }))
            << id.toStdString() << " reported: " << reported.join(u' ').toStdString();
    }
}

// Edits that take away, change or put in blocks where containers start and end, and enough blocks
// at once to make containers split and join: the page is what a fresh render of the text gives,
// and its containers keep their rules.
TEST_F(MarkdownViewerTest, EditsAtTheEdgesOfContainersKeepTheirLayout) {
    QString text = groupedDocument(150);
    show(text);
    // The text of the paragraph that starts the container at index (its source: plain text).
    const auto startOf = [&](int index) {
        return eval(QStringLiteral("document.getElementById('content').children[%1].firstChild.textContent")
                        .arg(index));
    };
    QString many;
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("Pasted %1.\n\n### Pasted heading %1\n\n").arg(i);
    struct Step {
        const char* what;
        std::function<void(QString&)> apply;
    };
    const std::vector<Step> steps{
        {"type in the paragraph that starts a container",
         [&](QString& t) { t.replace(startOf(1), startOf(1) + QStringLiteral(" more")); }},
        {"make it a heading", [&](QString& t) { t.replace(startOf(1), QStringLiteral("### ") + startOf(1)); }},
        {"take the next container's first paragraph away",
         [&](QString& t) { t.remove(startOf(2) + QStringLiteral("\n\n")); }},
        {"put a heading before a container's first paragraph",
         [&](QString& t) { t.replace(startOf(2), QStringLiteral("#### Before\n\n") + startOf(2)); }},
        {"make a container's first paragraph raw HTML with a margin",
         [&](QString& t) {
             const QString first = startOf(3);
             t.replace(first, QStringLiteral("<p class=\"mt-5\">") + first + QStringLiteral("</p>"));
         }},
        {"add blocks after the last one", [&](QString& t) { t += QStringLiteral("## End\n\nLast words.\n"); }},
        {"add blocks before the first one", [&](QString& t) { t.prepend(QStringLiteral("Opening words.\n\n## Start\n\n")); }},
        {"paste many blocks in the middle",
         [&](QString& t) { t.insert(t.indexOf(QStringLiteral("## Part 70 ")), many); }},
        {"take most of the document away",
         [&](QString& t) { t.remove(t.indexOf(QStringLiteral("## Part 10 ")), t.indexOf(QStringLiteral("## Part 120 ")) - t.indexOf(QStringLiteral("## Part 10 "))); }},
    };
    for (const Step& step : steps) {
        const QString before = text;
        step.apply(text);
        ASSERT_NE(text.size(), before.size()) << step.what << ": " << startOf(1).toStdString();
        show(text);
        const QString containers = eval(QString::fromLatin1(CheckContainers));
        EXPECT_TRUE(containers.startsWith(QStringLiteral("containers "))) << step.what << ": " << containers.toStdString();
        EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text)) << step.what;
    }
    const QString compared = eval(QString::fromLatin1(CompareWithoutContainers));
    EXPECT_TRUE(compared.startsWith(QStringLiteral("same "))) << compared.toStdString();
}

// A long document shows its start and every heading first and the rest right after; what reads
// the content sees all of it, and edits work on it as on a short one.
TEST_F(MarkdownViewerTest, ALongDocumentReportsEveryHeadingAndShowsEveryBlock) {
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("## Part %1%2\n\nText %1 with [a link](other.md) and `code`.\n\n"
                               "| a | b |\n|---|---|\n| %1 | y |\n\n```js\nlet v = %1;\n```\n\n"
                               "<details><summary>More %1</summary>hidden</details>\n\n")
                    .arg(i)
                    .arg(i % 100 == 50 ? QStringLiteral(" <img src=x onerror=\"alert(1)\"> &amp; <em>it</em>")
                                       : QString());
    show(text);
    ASSERT_EQ(trees.back().size(), 1u);
    ASSERT_EQ(trees.back()[0]["children"].size(), 1500u);
    EXPECT_EQ(Json::Dump(trees.back()[0]["children"][1499]["id"]), QStringLiteral("\"part-1499\""));
    // Headings with markup are sanitised like any other block.
    EXPECT_EQ(Json::Dump(trees.back()[0]["children"][1450]["text"]), QStringLiteral("\"Part 1450  & it\""));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content img').length) + ' ' + "
                                  "document.querySelectorAll('#content [onerror]').length")),
              QStringLiteral("15 0"));
    const QString html = eval(QStringLiteral("corvelPage.html()"));
    EXPECT_TRUE(html.contains(QStringLiteral("v = <span class=\"hljs-number\">1499</span>")));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content .table-responsive').length)")),
              QStringLiteral("1500"));
    EXPECT_EQ(html, freshRender(text));
    EXPECT_TRUE(eval(QString::fromLatin1(CheckContainers)).startsWith(QStringLiteral("containers ")));
    text.replace(QStringLiteral("Text 700 with"), QStringLiteral("Text seven hundred with"));
    show(text);
    EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), freshRender(text));
}

TEST_F(MarkdownViewerTest, AnUpdateKeepsTheScrollPositionAndTheMarksOfUnchangedBlocks) {
    QString text = longDocument();
    show(text);
    viewer->Search(QStringLiteral("quoted 20"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(1), WaitMs);
    ASSERT_EQ(counts[0], 1);
    ASSERT_TRUE(waitUntil(
        [&] { return eval(QStringLiteral("String(window.scrollY > 0)")) == QStringLiteral("true"); }));
    // Let the smooth scroll settle: the same position over ten drawn frames. (Two readings in a
    // row can agree while a busy machine draws no frame between them, mid-scroll.)
    ASSERT_TRUE(waitUntil([&] {
        return eval(QStringLiteral(
                   "(function() {"
                   "  if (!window.settleProbe) {"
                   "    const probe = window.settleProbe = { y: -1, frames: 0 };"
                   "    const tick = function() {"
                   "      if (window.scrollY === probe.y) probe.frames++;"
                   "      else { probe.y = window.scrollY; probe.frames = 0; }"
                   "      requestAnimationFrame(tick);"
                   "    };"
                   "    requestAnimationFrame(tick);"
                   "  }"
                   "  return String(window.settleProbe.frames >= 10);"
                   "})()")) == QStringLiteral("true");
    }));
    const QString last = eval(QStringLiteral("String(window.scrollY)"));
    text.replace(QStringLiteral("Paragraph 22 with"), QStringLiteral("Paragraph twenty-two with"));
    show(text);
    EXPECT_EQ(eval(QStringLiteral("String(window.scrollY)")), last);
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('.search-match-0').textContent")),
              QStringLiteral("quoted 20"));
}

} // namespace
