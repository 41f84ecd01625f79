/*
 * Builds Markdown texts in memory: one fixed page, and one grown to a wanted size by repeating a
 * section template. The grown text depends on the size alone, so equal sizes give equal input. One
 * counter drives the section numbers, the code language and the reference links, whose definitions
 * follow the last section.
 */
#include "SampleDocument.h"

#include <QStringList>
#include <iterator>

QString SampleDocument::Showcase() {
    return QStringLiteral(R"MD(# Quendrel sample

A paragraph with **bold**, *emphasis*, `inline code` and a [link](https://example.com).

## A table

| Name | Count | Price |
|:-----|:-----:|------:|
| Apples | 3 | 1.20 |
| Pears | 12 | 0.75 |
| Cherries | 150 | 9.99 |

## Code

```js
// Sum the prices.
function total(items) {
  return items.reduce((sum, item) => sum + item.price * item.count, 0);
}
```

```corvel
Dim c As Color = &cFF8000
If total > 10 Then Return "large" ' a comment
```

### A list

- first item
- second item with `code`
  1. nested one
  2. nested two

> A quotation.
)MD");
}

namespace {
// A dozen languages, each with a short sample.
const struct {
    const char* language;
    // Each %1 takes the section number before the sample joins the section template, so no marker
    // is left in it for the template's own arguments. The final newline puts the closing fence on
    // its own line.
    const char* code;
} Samples[] = {
    {"js", "function f%1(x) {\n  return x * %1; // twice\n}\n"},
    {"python", "def f%1(x):\n    return [i * %1 for i in range(x)]\n"},
    {"cpp", "int f%1(int x) {\n    return x * %1;\n}\n"},
    {"java", "public int f%1(int x) {\n    return x * %1;\n}\n"},
    {"rust", "fn f%1(x: i32) -> i32 {\n    x * %1\n}\n"},
    {"go", "func f%1(x int) int {\n\treturn x * %1\n}\n"},
    {"bash", "for i in $(seq %1); do\n  echo \"$i\"\ndone\n"},
    {"sql", "SELECT name, count(*) FROM t%1 WHERE id > %1 GROUP BY name;\n"},
    {"json", "{ \"id\": %1, \"name\": \"item\", \"tags\": [\"a\", \"b\"] }\n"},
    {"yaml", "id: %1\nname: item\ntags:\n  - a\n  - b\n"},
    {"css", ".item-%1 {\n  color: #333;\n  margin: %1px;\n}\n"},
    {"ruby", "def f%1(x)\n  x * %1\nend\n"},
};
// Links are numbered modulo this count and the last loop of OfSize defines 0 to 39, so each link
// finds its definition.
constexpr int References = 40;
} // namespace

QString SampleDocument::OfSize(qsizetype bytes) {
    QString text = QStringLiteral("# Benchmark document\n\nSee [the guide][ref0] and [ref1].\n\n");
    qsizetype size = text.size();
    // When the opening text already reaches the limit, no section is added and only the
    // definitions follow.
    for (int section = 0; size < bytes; ++section) {
        const auto& sample = Samples[section % std::size(Samples)];
        const QString block =
            QStringLiteral(
                "## Section %1\n\nParagraph %1 with **bold**, *emphasis* and `code`, an inline "
                "[link](other.md#part-%1) and a [reference][ref%2]. Lorem ipsum dolor sit amet, "
                "consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
                "magna aliqua, see [ref%3].\n\n"
                "### Details %1\n\n- item one\n- item two with [a link](https://example.com/%1)\n"
                "  - nested item\n\n"
                "| a | b | c |\n|---|:-:|--:|\n| %1 | x | y |\n| 2 | 3 | 4 |\n\n```") +
            QLatin1String(sample.language) + QLatin1Char('\n') +
            QString::fromLatin1(sample.code).arg(section) + QStringLiteral("```\n\n");
        // Each arg call fills the lowest marker left. Section 14 gives 14, 14 % 40 = 14 and 98 %
        // 40 = 18, around the cpp sample at 14 % 12 = 2.
        const QString filled = block.arg(section).arg(section % References).arg((section * 7) % References);
        text += filled;
        size += filled.toUtf8().size();
    }
    text += QLatin1Char('\n');
    for (int ref = 0; ref < References; ++ref)
        text += QStringLiteral("[ref%1]: https://example.com/reference/%1 \"Reference %1\"\n").arg(ref);
    return text;
}
