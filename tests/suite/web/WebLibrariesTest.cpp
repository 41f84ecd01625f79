// The highlight.js grammars a page asks for, by language name or alias, with the grammars they embed.
#include "TestEnvironment.h"

#include "suite/web/WebLibraries.h"

#include <gtest/gtest.h>

namespace {

bool registers(const QString& text, const char* language) {
    return text.contains(QStringLiteral("registerLanguage(\"%1\"").arg(QLatin1String(language)));
}

struct GrammarCase {
    QStringList asked;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

TEST(WebLibrariesGrammars, NamesAndAliasesBringTheirGrammarsAndWhatTheyEmbed) {
    const GrammarCase cases[] = {
        // An alias, in any letter case; JavaScript embeds CSS, GraphQL and XML, which embeds more.
        {{QStringLiteral("JS")},
         {"javascript", "css", "graphql", "xml", "handlebars"},
         {"python", "typescript"}},
        // TypeScript's own aliases come after the JavaScript ones it is built on.
        {{QStringLiteral("ts")}, {"typescript"}, {"python"}},
        {{QStringLiteral("c++"), QStringLiteral("py")}, {"cpp", "python"}, {"ruby", "xml"}},
        {{QStringLiteral("dockerfile")}, {"dockerfile", "bash"}, {"python"}},
        {{QStringLiteral("nosuchlanguage")}, {}, {"javascript"}},
    };
    for (const GrammarCase& c : cases) {
        const QString text = WebLibraries::HighlightGrammars(c.asked);
        for (const char* language : c.present)
            EXPECT_TRUE(registers(text, language))
                << c.asked.join(',').toStdString() << " lacks " << language;
        for (const char* language : c.absent)
            EXPECT_FALSE(registers(text, language)) << c.asked.join(',').toStdString() << " has " << language;
    }
    EXPECT_TRUE(WebLibraries::HighlightGrammars({QStringLiteral("nosuchlanguage")}).isEmpty());
    // "*", or a grammar that detects its embedded code among all languages, brings every grammar.
    EXPECT_EQ(WebLibraries::HighlightGrammars({QStringLiteral("*")}), WebLibraries::HighlightLanguages());
    EXPECT_EQ(WebLibraries::HighlightGrammars({QStringLiteral("http")}), WebLibraries::HighlightLanguages());
}

} // namespace
