#include "SampleDocument.h"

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

QString SampleDocument::OfSize(qsizetype bytes) {
    QString text;
    int section = 0;
    while (text.toUtf8().size() < bytes) {
        const QString block =
            QStringLiteral("## Section %1\n\nParagraph %1 with **bold**, *emphasis* and `code`, and a "
                           "[link](other.md). Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed "
                           "do eiusmod tempor incididunt ut labore et dolore magna aliqua.\n\n"
                           "### Details %1\n\n- item one\n- item two\n- item three\n\n"
                           "| a | b | c |\n|---|:-:|--:|\n| %1 | x | y |\n| 2 | 3 | 4 |\n\n"
                           "```js\nfunction f%1(x) { return x * %1; }\n```\n\n")
                .arg(section++);
        for (int i = 0; i < 16 && text.size() < bytes; ++i)
            text += block;
    }
    return QStringLiteral("# Benchmark document\n\n") + text;
}
