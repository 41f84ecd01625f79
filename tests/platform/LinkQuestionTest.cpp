#include "TestEnvironment.h"

#include "platform/LinkQuestion.h"
#include "platform/ScriptedDialogService.h"
#include "platform/WebUrl.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString repeated(char32_t c, int times) {
    return QString::fromUcs4(&c, 1).repeated(times);
}

// Every character of text that draws nothing, turns the text around or looks like a character
// dividing an address, as a list of code points (for a failure's message).
QStringList hidingCharacters(const QString& text) {
    QStringList found;
    for (const char32_t c : text.toUcs4()) {
        const bool hides = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2800 || c == 0x1D159 ||
                           c == 0x2215 || c == 0x2044 || (c >= 0x200B && c <= 0x200F) ||
                           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x3164 ||
                           QChar::category(c) == QChar::Separator_Space;
        if (hides)
            found << QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return found;
}

} // namespace

// The address shows as the text of the reading that "Yes" opens: the host in ASCII, and every
// character that draws nothing, turns the text around, is drawn over its neighbours or looks like
// a character dividing an address, percent-encoded as the address carries it; other characters
// beyond ASCII, letters of any script and their accents, show as themselves.
TEST(LinkQuestionTest, TheAddressShowsEveryCharacterThatHidesOrMisleadsEncoded) {
    const struct {
        QString address;
        QString shown;
    } cases[] = {
        {QStringLiteral("https://example.com/"), QStringLiteral("https://example.com/")},
        // Turning the text around, and zero-width.
        {QStringLiteral("https://example.com/\u202Emoc.elgoog"),
         QStringLiteral("https://example.com/%E2%80%AEmoc.elgoog")},
        {QStringLiteral("https://a.example/\u200B\u2066x\u2069\u200E\u200F\u061C"),
         QStringLiteral("https://a.example/%E2%80%8B%E2%81%A6x%E2%81%A9%E2%80%8E%E2%80%8F%D8%9C")},
        // Every space, the blank too, and format characters.
        {QStringLiteral("https://x.example/\uFEFF\u00AD\u2060\u00A0\u3000\u2028\u2029 a"),
         QStringLiteral("https://x.example/%EF%BB%BF%C2%AD%E2%81%A0%C2%A0%E3%80%80%E2%80%A8%E2%80%A9%20a")},
        {QStringLiteral("mailto:a@b.example?x=\x01\x7F\u0085"),
         QStringLiteral("mailto:a@b.example?x=%01%7F%C2%85")},
        // Letters, marks and symbols that draw nothing.
        {QStringLiteral(
             "https://x.example/\u3164\uFFA0\u115F\uFE0F\U000E0041\U000E0100\u2800\U0001D159\U00016FE4"),
         QStringLiteral(
             "https://x.example/%E3%85%A4%EF%BE%A0%E1%85%9F%EF%B8%8F%F3%A0%81%81%F3%A0%84%80%E2%A0%80"
             "%F0%9D%85%99%F0%96%BF%A4")},
        // Look-alikes of / \ . : @ ? # and %.
        {QStringLiteral("https://x.example/a\u2215b\u2044c\u29F8d\uFF0Fe\u2216f"),
         QStringLiteral("https://x.example/a%E2%88%95b%E2%81%84c%E2%A7%B8d%EF%BC%8Fe%E2%88%96f")},
        {QStringLiteral("https://x.example/"
                        "a\u2024b\uFF0Ec\u3002d\uFF61e\uFF1Af\u2236g\uFE6Bh\uFF20i\uFF1Fj\uFF03k\uFF05l"
                        "\u2100"),
         QStringLiteral(
             "https://x.example/a%E2%80%A4b%EF%BC%8Ec%E3%80%82d%EF%BD%A1e%EF%BC%9Af%E2%88%B6g%EF%B9%ABh"
             "%EF%BC%A0i%EF%BC%9Fj%EF%BC%83k%EF%BC%85l%E2%84%80")},
        // A mark shows on a letter, up to three; on a divider, as an overlay, enclosing, or piled
        // higher it is encoded.
        {QStringLiteral("https://x.example/e\u0301/\u0301a\u0338b\u20DDc\u0301\u0302\u0303\u0304\u0305"),
         QStringLiteral("https://x.example/e\u0301/%CC%81a%CC%B8b%E2%83%9Dc\u0301\u0302\u0303%CC%84%CC%85")},
        // Letters of any script, accents, pictographs and the host's own letters in ASCII.
        {QStringLiteral(
             "https://b\u00FCcher.example/\u0645\u0631\u062D\u0628\u0627/\u65E5\u672C/\u0915\u093E\u0902/"
             "\U0001F600?q=\u00E9#\u00FC"),
         QStringLiteral(
             "https://xn--bcher-kva.example/\u0645\u0631\u062D\u0628\u0627/\u65E5\u672C/\u0915\u093E\u0902/"
             "\U0001F600?q=\u00E9#\u00FC")},
        // Written escapes of characters beyond ASCII read as the characters they stand for; those
        // of ASCII stay, as the browser keeps them.
        {QStringLiteral("https://x.example/%C3%BC%E2%80%AE%41%2F"),
         QStringLiteral("https://x.example/\u00FC%E2%80%AE%41%2F")},
        // Markup is text, its characters escaped as the address carries them.
        {QStringLiteral("https://x.example/<a href='file:///etc/hostname'>open</a>"),
         QStringLiteral("https://x.example/%3Ca%20href='file:///etc/hostname'%3Eopen%3C/a%3E")},
        // What a browser drops from an address is dropped: it is not what opens.
        {QStringLiteral(" \x01https://x.exa\tmple/a\nb\r\n "), QStringLiteral("https://x.example/ab")},
    };
    for (const auto& c : cases) {
        const LinkQuestion question(c.address);
        EXPECT_EQ(question.Address(), c.shown) << c.address.toStdString();
        EXPECT_EQ(QUrl::fromEncoded(question.Address().toUtf8()), question.Url()) << c.address.toStdString();
    }
}

// Addresses built to hide where they go: the question names the host that "Yes" opens, in the
// address and, past a user part, on a line of its own; it holds none of the hiding characters; and
// its address is the text of what opens.
TEST(LinkQuestionTest, TheQuestionNamesTheHostThatYesOpens) {
    const QString blankUser = QStringLiteral("https://www.good.example") + repeated(0x2800, 120) +
                              QStringLiteral("@127.0.0.1:28120/x");
    const QString nullNoteUser = QStringLiteral("https://www.good.example") + repeated(0x1D159, 150) +
                                 QStringLiteral("@127.0.0.1:28120/x");
    const QString longUser = QStringLiteral("https://www.good.example") + repeated(0x2800, 100 * 1024) +
                             QStringLiteral("@127.0.0.1/x");
    const QString longPath = QStringLiteral("https://good.example/") +
                             QStringLiteral("a\u200B/\u2215").repeated(25 * 1024) + QStringLiteral("#x");
    const struct {
        QString address;
        QString host;
        bool hostLine;
    } cases[] = {
        {blankUser, QStringLiteral("127.0.0.1"), true},
        {nullNoteUser, QStringLiteral("127.0.0.1"), true},
        {longUser, QStringLiteral("127.0.0.1"), true},
        {longPath, QStringLiteral("good.example"), false},
        {QStringLiteral("https://good.example\u2215login\u2215\u2800\u2800\u2800.evil.example/b"),
         QStringLiteral("good.xn--examplelogin-ni5gf938taa.evil.example"), false},
        {QStringLiteral("https://good.example\u2044login/b"), QStringLiteral("good.xn--examplelogin-xk0g"),
         false},
        {QStringLiteral("https://good.example\u2215login@evil.example/b"), QStringLiteral("evil.example"),
         true},
        // Letters written right to left carry a numeric host along with them.
        {QStringLiteral("https://\u0645\u0631\u062D\u0628\u0627@10.0.0.1/"), QStringLiteral("10.0.0.1"),
         true},
        {QStringLiteral("https://good.example\u202E\u200B@evil.example/"), QStringLiteral("evil.example"),
         true},
        {QStringLiteral("https://good.ex\tam\nple/x\r\n"), QStringLiteral("good.example"), false},
    };
    for (const auto& c : cases) {
        const LinkQuestion question(c.address);
        SCOPED_TRACE(c.address.left(80).toStdString());
        ASSERT_TRUE(question.Url().isValid());
        EXPECT_EQ(question.Url().host(QUrl::FullyEncoded), c.host);
        EXPECT_EQ(question.Host(), c.host);
        EXPECT_EQ(QUrl::fromEncoded(question.Address().toUtf8()), question.Url());
        EXPECT_EQ(question.Address().toUtf8(), question.Url().toEncoded()) << "nothing beyond ASCII to show";
        EXPECT_TRUE(question.Address().contains(QStringLiteral("@") + c.host) ||
                    question.Address().contains(QStringLiteral("//") + c.host))
            << question.Address().left(200).toStdString();
        EXPECT_EQ(hidingCharacters(question.Address()), QStringList());
        const QString line = QStringLiteral("This link goes to the host ") + c.host + QStringLiteral(".\n");
        EXPECT_EQ(question.Explanation(), c.hostLine ? line + question.Address() : question.Address());
    }
}

// A web address is read as the browser that opens it reads it, whatever its slashes, backslashes,
// letter case, user part or host spelling: the question names that host, on a line of its own past
// a user part, and "Yes" opens the address's normal text. One a browser cannot read is not asked
// about.
TEST(LinkQuestionTest, AWebAddressNamesTheHostABrowserReaches) {
    const struct {
        QString written;
        QByteArray opened; // empty: not asked about
        QString host;
    } cases[] = {
        {QStringLiteral("https:good.example@127.0.0.1:28220/ns1"), "https://good.example@127.0.0.1:28220/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:/good.example@127.0.0.1:28220/ns1"), "https://good.example@127.0.0.1:28220/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:///good.example@127.0.0.1/ns1"), "https://good.example@127.0.0.1/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("HTTPS:good.example@127.0.0.1:28220/ns1"), "https://good.example@127.0.0.1:28220/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:\\\\good.example@127.0.0.1:28220\\ns1"), "https://good.example@127.0.0.1:28220/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("http:www.good.example.account.verify.session@0x7f.1/"),
         "http://www.good.example.account.verify.session@127.0.0.1/", QStringLiteral("127.0.0.1")},
        {QStringLiteral("Http:\\/good.example:pw@2130706433:80"), "http://good.example:pw@127.0.0.1/",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:/\\evil.example"), "https://evil.example/", QStringLiteral("evil.example")},
        {QStringLiteral("https:good.example%2F@ｅvil.example/"), "https://good.example%2F@evil.example/",
         QStringLiteral("evil.example")},
        {QStringLiteral("https:good.example"), "https://good.example/", QStringLiteral("good.example")},
        {QStringLiteral("https://good‍.example/"), "", QString()},
        {QStringLiteral("https:good‌.example@x/"), "https://good%E2%80%8C.example@x/", QStringLiteral("x")},
        {QStringLiteral("https:x@good‌.example/"), "", QString()},
        {QStringLiteral("https:///"), "", QString()},
        {QStringLiteral("https:good.example@"), "", QString()},
        {QStringLiteral("http://256.1.1.1/"), "", QString()},
        // A "%" that starts no escape is one: QUrl is handed it as "%25", the same character.
        {QStringLiteral("https:50%@evil.example/%zz"), "https://50%25@evil.example/%25zz", QStringLiteral("evil.example")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        const LinkQuestion question(c.written);
        if (c.opened.isEmpty()) {
            EXPECT_FALSE(question.Url().isValid()) << question.Url().toEncoded().toStdString();
            continue;
        }
        ASSERT_TRUE(question.Url().isValid());
        EXPECT_EQ(question.Url().toEncoded(), c.opened);
        EXPECT_EQ(question.Url().host(QUrl::FullyEncoded), c.host);
        EXPECT_EQ(question.Host(), c.host);
        EXPECT_EQ(question.Address().toUtf8(), c.opened);
        const bool userPart = c.opened.contains('@');
        EXPECT_EQ(question.Explanation(),
                  userPart ? QStringLiteral("This link goes to the host %1.\n%2").arg(c.host, question.Address())
                           : question.Address());
    }
}

// The question is the "External Link pressed" question; "Yes" is the only answer that opens.
TEST(LinkQuestionTest, AsksTheExternalLinkQuestionAndOnlyYesAgrees) {
    TestEnvironment::Reset();
    ScriptedDialogService* dialogs = ScriptedDialogService::Install();
    const LinkQuestion question(QStringLiteral("https://www.good.example\u2800@127.0.0.1/"));
    dialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_FALSE(question.Ask(nullptr));
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_TRUE(question.Ask(nullptr));
    ASSERT_EQ(dialogs->History().size(), 2);
    const DialogService::Message& asked = dialogs->History()[0].Content;
    EXPECT_EQ(asked.Title, QStringLiteral("External Link pressed"));
    EXPECT_EQ(asked.Text,
              QStringLiteral("This is an external link to an unknown source. Do you wish to contine?"));
    EXPECT_EQ(asked.Explanation, QStringLiteral("This link goes to the host 127.0.0.1.\n"
                                                "https://www.good.example%E2%A0%80@127.0.0.1/"));
    EXPECT_EQ(asked.Buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(asked.CancelButton, 1);
    EXPECT_EQ(asked.Kind, DialogService::Icon::Caution);
    EXPECT_EQ(asked.TextFormat, DialogService::Format::Plain);
    // An address that cannot be read asks nothing.
    EXPECT_FALSE(LinkQuestion(QStringLiteral("https://exa mple.com/")).Ask(nullptr));
    EXPECT_EQ(dialogs->History().size(), 2);
    DialogService::SetInstance(nullptr);
}

// Addresses of every kind of character, at random: "Yes" opens the text the question shows, and
// that is the address as the browser reads it, byte for byte, whatever Qt keeps inside.
TEST(LinkQuestionTest, WhatOpensIsTheTextShownAndTheAddressAsWritten) {
    QRandomGenerator random(20240611);
    const QStringList starts{QStringLiteral("https://"),      QStringLiteral("http://u:p@"),
                             QStringLiteral("mailto:"),       QStringLiteral("tel:"),
                             QStringLiteral("https://[::1]"), QStringLiteral("https://x.example:80/")};
    const QString ascii = QStringLiteral("/?#@:%[]. a\t\n\\'\"<>{}|^`&=+;,!$*()~-_");
    int read = 0;
    for (int n = 0; n < 20000; ++n) {
        QString address = starts[random.bounded(starts.size())];
        for (int i = random.bounded(20); i > 0; --i) {
            switch (random.bounded(5)) {
            case 0:
                address += ascii[random.bounded(ascii.size())];
                break;
            case 1:
                address += QStringLiteral("%%1").arg(random.bounded(256), 2, 16, QLatin1Char('0'));
                break;
            case 2: {
                const char32_t c = random.bounded(0x80, 0x110000);
                address += QChar::isSurrogate(c) ? QString(QChar(0x2800)) : QString::fromUcs4(&c, 1);
                break;
            }
            case 3: {
                const char32_t c = random.bounded(0x80, 0x3100);
                address += QString::fromUcs4(&c, 1);
                break;
            }
            default:
                address += QChar(u'a' + random.bounded(26));
            }
        }
        const LinkQuestion question(address);
        QString written = address;
        written.remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
        while (written.endsWith(QLatin1Char(' ')))
            written.chop(1);
        ASSERT_EQ(hidingCharacters(question.Address()), QStringList()) << address.toStdString();
        if (WebUrl::IsWebScheme(written.section(u':', 0, 0))) {
            // A web address is read as the browser reads it: what opens is that reading, which the
            // browser reads back from the text the opener hands on.
            const std::optional<WebUrl> web = WebUrl::Parse(written);
            if (!web) {
                ASSERT_FALSE(question.Url().isValid()) << address.toStdString();
                continue;
            }
            if (!question.Url().isValid()) {
                // Only a host that QUrl cannot carry, and no name server holds, is not offered: one
                // with punctuation beside letters, digits and hyphens, or a label that starts or
                // ends with a hyphen.
                static const QRegularExpression reachable(
                    QStringLiteral("^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*\\.?$|"
                                   "^\\[[0-9a-f:.]+\\]$"));
                ASSERT_FALSE(reachable.match(web->Host()).hasMatch()) << address.toStdString();
                continue;
            }
            ++read;
            ASSERT_EQ(question.Url(), QUrl::fromEncoded(question.Address().toUtf8())) << address.toStdString();
            const std::optional<WebUrl> opened = WebUrl::Parse(QString::fromLatin1(question.Url().toEncoded()));
            ASSERT_TRUE(opened.has_value()) << address.toStdString();
            ASSERT_EQ(opened->Host(), web->Host()) << address.toStdString();
            ASSERT_EQ(opened->Port(), web->Port()) << address.toStdString();
            ASSERT_EQ(WebUrl::PercentDecoded(opened->Username()), WebUrl::PercentDecoded(web->Username()))
                << address.toStdString();
            ASSERT_EQ(question.Host(), web->Host());
            continue;
        }
        const QUrl url(written, QUrl::TolerantMode);
        if (!url.isValid())
            continue;
        ++read;
        ASSERT_EQ(question.Url(), QUrl::fromEncoded(question.Address().toUtf8())) << address.toStdString();
        ASSERT_EQ(question.Url().toEncoded(), url.toEncoded()) << address.toStdString();
    }
    EXPECT_GT(read, 5000);
}
