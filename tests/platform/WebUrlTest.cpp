#include "platform/WebUrl.h"

#include <gtest/gtest.h>

// Addresses as a browser reads them (the URL Standard's parser): written forms and the normal text
// each gives, or none where the browser refuses the address.
TEST(WebUrlTest, ReadsAnAddressAsABrowserDoes) {
    const struct {
        QString written;
        QString serialized; // empty: no reading
        QString host;
    } cases[] = {
        // Slashes: none, one, three, backslashes; the scheme in any case.
        {QStringLiteral("https:good.example@127.0.0.1:28220/ns1"),
         QStringLiteral("https://good.example@127.0.0.1:28220/ns1"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:/good.example@127.0.0.1:28220/ns1"),
         QStringLiteral("https://good.example@127.0.0.1:28220/ns1"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:///good.example@127.0.0.1/ns1"), QStringLiteral("https://good.example@127.0.0.1/ns1"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:\\\\good.example@127.0.0.1:28220/ns1"),
         QStringLiteral("https://good.example@127.0.0.1:28220/ns1"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:/\\evil.example"), QStringLiteral("https://evil.example/"), QStringLiteral("evil.example")},
        {QStringLiteral("HTTPS:Good.Example\\a\\b"), QStringLiteral("https://good.example/a/b"),
         QStringLiteral("good.example")},
        {QStringLiteral("hTtP:////x.example"), QStringLiteral("http://x.example/"), QStringLiteral("x.example")},
        {QStringLiteral("http:www.good.example.account.verify.session@10.0.0.1/"),
         QStringLiteral("http://www.good.example.account.verify.session@10.0.0.1/"), QStringLiteral("10.0.0.1")},
        {QStringLiteral(" \x01ht\ttps://a.exa\nmple/b\r\n "), QStringLiteral("https://a.example/b"),
         QStringLiteral("a.example")},
        // User parts: the last "@" ends them, the first ":" divides user and password.
        {QStringLiteral("http://us@er:p:w@host.example/"), QStringLiteral("http://us%40er:p%3Aw@host.example/"),
         QStringLiteral("host.example")},
        {QStringLiteral("http://:@host.example/"), QStringLiteral("http://host.example/"), QStringLiteral("host.example")},
        {QStringLiteral("https://\u00FC \u202E@host.example/"), QStringLiteral("https://%C3%BC%20%E2%80%AE@host.example/"),
         QStringLiteral("host.example")},
        {QStringLiteral("http://user@/x"), QString(), QString()},
        // Ports: the scheme's own is dropped, leading zeros read, past 65535 refused.
        {QStringLiteral("http://a.example:80/"), QStringLiteral("http://a.example/"), QStringLiteral("a.example")},
        {QStringLiteral("https://a.example:0443"), QStringLiteral("https://a.example/"), QStringLiteral("a.example")},
        {QStringLiteral("http://a.example:443/"), QStringLiteral("http://a.example:443/"), QStringLiteral("a.example")},
        {QStringLiteral("http://a.example:/x"), QStringLiteral("http://a.example/x"), QStringLiteral("a.example")},
        {QStringLiteral("http://a.example:65536/"), QString(), QString()},
        {QStringLiteral("http://a.example:8o/"), QString(), QString()},
        // IPv4 in every number form.
        {QStringLiteral("http://2130706433/"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("http://0x7f.1/"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("http://0177.0.0.01/"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("http://0x7F000001:8080"), QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("http://192.168.257/"), QStringLiteral("http://192.168.1.1/"), QStringLiteral("192.168.1.1")},
        {QStringLiteral("http://1.2.3.4./"), QStringLiteral("http://1.2.3.4/"), QStringLiteral("1.2.3.4")},
        {QStringLiteral("http://0x.0x.0/"), QStringLiteral("http://0.0.0.0/"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("http://%30%78%63%30%2e%30%32%35%30.01"), QStringLiteral("http://192.168.0.1/"),
         QStringLiteral("192.168.0.1")},
        {QStringLiteral("http://\uFF10\uFF38\uFF43\uFF10\uFF0E\uFF10\uFF12\uFF15\uFF10\uFF0E\uFF10\uFF11"),
         QStringLiteral("http://192.168.0.1/"), QStringLiteral("192.168.0.1")},
        {QStringLiteral("http://256.0.0.1/"), QString(), QString()},
        {QStringLiteral("http://4294967296/"), QString(), QString()},
        {QStringLiteral("http://1.2.3.09/"), QString(), QString()},
        {QStringLiteral("http://foo.0x/"), QString(), QString()},
        {QStringLiteral("http://1.2.3.4.5/"), QString(), QString()},
        // IPv6.
        {QStringLiteral("http://[0:0:0:0:0:0:0:1]:81/"), QStringLiteral("http://[::1]:81/"), QStringLiteral("[::1]")},
        {QStringLiteral("http://[1:0:0:2::3:0]/"), QStringLiteral("http://[1::2:0:0:3:0]/"),
         QStringLiteral("[1::2:0:0:3:0]")},
        {QStringLiteral("http://[::ffff:127.0.0.1]/"), QStringLiteral("http://[::ffff:7f00:1]/"),
         QStringLiteral("[::ffff:7f00:1]")},
        {QStringLiteral("http://[1::2::3]/"), QString(), QString()},
        {QStringLiteral("http://[::1/"), QString(), QString()},
        // Hosts in any spelling; what a browser refuses gives nothing.
        {QStringLiteral("https://B\u00FCcher.example/"), QStringLiteral("https://xn--bcher-kva.example/"),
         QStringLiteral("xn--bcher-kva.example")},
        {QStringLiteral("http://fa\u00DF.de/"), QStringLiteral("http://xn--fa-hia.de/"), QStringLiteral("xn--fa-hia.de")},
        {QStringLiteral("http://\uFF27\uFF2F.example\u3002com/"), QStringLiteral("http://go.example.com/"),
         QStringLiteral("go.example.com")},
        {QStringLiteral("http://ex%61mple.com/"), QStringLiteral("http://example.com/"), QStringLiteral("example.com")},
        {QStringLiteral("http://a..b_c.example./"), QStringLiteral("http://a..b_c.example./"),
         QStringLiteral("a..b_c.example.")},
        {QStringLiteral("https://good\u200D.example/"), QString(), QString()},
        {QStringLiteral("https://good\u200C.example/"), QString(), QString()},
        {QStringLiteral("https://good\u202E.example/"), QString(), QString()},
        {QStringLiteral("https://a b.example/"), QString(), QString()},
        {QStringLiteral("https://a%20b.example/"), QString(), QString()},
        {QStringLiteral("https://a<b.example/"), QString(), QString()},
        {QStringLiteral("http://a%25b.example/"), QString(), QString()},
        {QStringLiteral("http://\uFF05\uFF14\uFF11.com/"), QString(), QString()},
        {QStringLiteral("http://xn--/"), QString(), QString()},
        // No host at all, or not a web address.
        {QStringLiteral("https:"), QString(), QString()},
        {QStringLiteral("https:///"), QString(), QString()},
        {QStringLiteral("https://?x"), QString(), QString()},
        {QStringLiteral("https:@x"), QStringLiteral("https://x/"), QStringLiteral("x")},
        {QStringLiteral("file:///etc/passwd"), QString(), QString()},
        {QStringLiteral("mailto:a@b.example"), QString(), QString()},
        {QStringLiteral("//a.example/"), QString(), QString()},
        {QStringLiteral("ht tp://a.example/"), QString(), QString()},
        // Paths, queries and fragments, encoded by their own sets; dot segments gone.
        {QStringLiteral("http://a.example/b/../c/./d/%2e%2E/e"), QStringLiteral("http://a.example/c/e"),
         QStringLiteral("a.example")},
        {QStringLiteral("http://a.example/b/.."), QStringLiteral("http://a.example/"), QStringLiteral("a.example")},
        {QStringLiteral("http://a.example/b/.?q"), QStringLiteral("http://a.example/b/?q"), QStringLiteral("a.example")},
        {QStringLiteral("http://a.example/ \u00FC\"<>{}^`|[]'%41"),
         QStringLiteral("http://a.example/%20%C3%BC%22%3C%3E%7B%7D%5E%60|[]'%41"), QStringLiteral("a.example")},
        {QStringLiteral("http://a.example/p?q r\"'<>\\{}#f g\"<>`#{}"),
         QStringLiteral("http://a.example/p?q%20r%22%27%3C%3E\\{}#f%20g%22%3C%3E%60#{}"), QStringLiteral("a.example")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        const std::optional<WebUrl> url = WebUrl::Parse(c.written);
        if (c.serialized.isEmpty()) {
            EXPECT_FALSE(url.has_value()) << url->Serialized().toStdString();
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->Serialized(), c.serialized);
        EXPECT_EQ(url->Host(), c.host);
        EXPECT_EQ(url->Serialized().left(url->AuthorityLength()),
                  c.serialized.left(c.serialized.indexOf(u'/', c.serialized.indexOf(QLatin1String("//")) + 2)));
        // The normal text reads back as itself.
        const std::optional<WebUrl> again = WebUrl::Parse(url->Serialized());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->Serialized(), c.serialized);
    }
}

TEST(WebUrlTest, KeepsThePartsApart) {
    const std::optional<WebUrl> url =
        WebUrl::Parse(QStringLiteral("HTTPS:\\\\u:p@Host.example:8443\\a\\b?c=d#e"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->Scheme(), QStringLiteral("https"));
    EXPECT_EQ(url->Username(), QStringLiteral("u"));
    EXPECT_EQ(url->Password(), QStringLiteral("p"));
    EXPECT_EQ(url->Host(), QStringLiteral("host.example"));
    EXPECT_EQ(url->Port(), 8443);
    EXPECT_EQ(url->Path(), QStringLiteral("/a/b"));
    EXPECT_EQ(url->Query(), QStringLiteral("c=d"));
    EXPECT_EQ(url->Fragment(), QStringLiteral("e"));
    const std::optional<WebUrl> bare = WebUrl::Parse(QStringLiteral("http://x.example"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->Query().has_value());
    EXPECT_FALSE(bare->Fragment().has_value());
    EXPECT_EQ(bare->Port(), -1);
}
