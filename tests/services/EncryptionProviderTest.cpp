#include "TestEnvironment.h"

#include "services/EncryptionProvider.h"
#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const QString Id = QStringLiteral("com.tarveshdarevirazuruza.quendrel");

QString keyFolder() {
    return QDir(QDir::homePath()).filePath(QStringLiteral(".") + Id);
}

QString keyFile(const QString& name) {
    return QDir(keyFolder()).filePath(name);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

class EncryptionProviderTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::Reset(); }
};
} // namespace

TEST_F(EncryptionProviderTest, MalformedIdentifierOrNameIsRefusedAndTouchesNothing) {
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("agentKey")},
        {Id, QString()},
        {Id, QStringLiteral("../agentKey")},
        {Id, QStringLiteral("..")},
    };
    for (const auto& [bundleId, name] : cases) {
        try {
            EncryptionProvider provider(bundleId, name);
            ADD_FAILURE() << "accepted " << bundleId.toStdString() << " / " << name.toStdString();
        } catch (const RuntimeException& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Application bundle ID or name is malformed for EncryptionProvider"));
            EXPECT_EQ(error.ErrorNumber(), 0);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(keyFolder()));
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::homePath()).filePath(QStringLiteral("agentKey"))));
}

TEST_F(EncryptionProviderTest, FirstUseMakesAPrivateFolderAndKeyFileThatLaterUsesKeep) {
    EncryptionProvider first(Id, QStringLiteral("agentKey"));
    ASSERT_TRUE(QFileInfo(keyFolder()).isDir());
    EXPECT_EQ(modeOf(keyFolder()), mode_t(0700));
    EXPECT_EQ(modeOf(keyFile(QStringLiteral("agentKey"))), mode_t(0600));

    const QByteArray content = TestEnvironment::ReadFile(keyFile(QStringLiteral("agentKey")));
    EXPECT_EQ(content.size(), 24);
    EXPECT_FALSE(content.contains('\n'));
    EXPECT_EQ(QByteArray::fromBase64(content).size(), 16);
    EXPECT_EQ(first.getPassword(), QByteArray::fromBase64(content));
    EXPECT_FALSE(first.Exists());

    EncryptionProvider second(Id, QStringLiteral("agentKey"));
    EXPECT_EQ(TestEnvironment::ReadFile(keyFile(QStringLiteral("agentKey"))), content);
    // No temporary file of the atomic write is left behind.
    EXPECT_EQ(QDir(keyFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("agentKey")});
}

TEST_F(EncryptionProviderTest, EachSecretHasItsOwnKey) {
    EncryptionProvider key(Id, QStringLiteral("agentKey"));
    EncryptionProvider endpoint(Id, QStringLiteral("agentEndpoint"));
    EXPECT_NE(key.getPassword(), endpoint.getPassword());
    const QByteArray plain("https://example.invalid/v1/chat/completions");
    EXPECT_NE(key.encryptContent(plain), endpoint.encryptContent(plain));
    EXPECT_EQ(endpoint.decryptContent(endpoint.encryptContent(plain)), plain);
}

TEST_F(EncryptionProviderTest, RoundTripsAnyBytesAndIsStableForTheSameInput) {
    EncryptionProvider provider(Id, QStringLiteral("agentKey"));
    const QByteArray cases[] = {QByteArray(), QByteArray("x"), QByteArray(16, 'a'),
                                QByteArray("sk-\xc3\xa9\x00\xff key", 11), QByteArray(1000, '\x7f')};
    for (const QByteArray& plain : cases) {
        const QByteArray cipher = provider.encryptContent(plain);
        EXPECT_EQ(cipher.size() % 16, 0);
        EXPECT_GT(cipher.size(), plain.size());
        EXPECT_EQ(provider.encryptContent(plain), cipher);
        EXPECT_EQ(provider.decryptContent(cipher), plain);
    }
}

// Values already stored must keep decrypting: the cipher, vector and padding are part of the format.
TEST_F(EncryptionProviderTest, KnownKeyGivesTheKnownCipherText) {
    TestEnvironment::WriteFile(keyFile(QStringLiteral("agentKey")), "AAECAwQFBgcICQoLDA0ODw==");
    EncryptionProvider provider(Id, QStringLiteral("agentKey"));
    EXPECT_EQ(provider.encryptContent("sk-test-Key 123").toBase64(), QByteArray("IAytV63oWfgOD8W+XQhBHg=="));
    EXPECT_EQ(provider.decryptContent(QByteArray::fromBase64("IAytV63oWfgOD8W+XQhBHg==")),
              QByteArray("sk-test-Key 123"));
}

TEST_F(EncryptionProviderTest, DamagedKeyFileIsAnErrorAndIsLeftForTheUser) {
    const QByteArray damaged[] = {QByteArray("not base64 at all!!!!!!!"), QByteArray("AAECAwQFBgcICQoL"),
                                  QByteArray("")};
    for (const QByteArray& content : damaged) {
        TestEnvironment::Reset();
        EncryptionProvider endpoint(Id, QStringLiteral("agentEndpoint"));
        const QByteArray endpointCipher = endpoint.encryptContent("https://a.invalid");
        TestEnvironment::WriteFile(keyFile(QStringLiteral("agentKey")), content);

        EncryptionProvider provider(Id, QStringLiteral("agentKey"));
        EXPECT_TRUE(provider.getPassword().isEmpty()) << content.toStdString();
        EXPECT_THROW(provider.encryptContent("secret"), NilObjectException);
        EXPECT_THROW(provider.decryptContent(QByteArray(16, 'x')), NilObjectException);
        // Neither the damaged file nor the other secret is touched.
        EXPECT_EQ(TestEnvironment::ReadFile(keyFile(QStringLiteral("agentKey"))), content);
        EXPECT_EQ(EncryptionProvider(Id, QStringLiteral("agentEndpoint")).decryptContent(endpointCipher),
                  QByteArray("https://a.invalid"));
    }
}

TEST_F(EncryptionProviderTest, DamagedValueRaisesACryptoError) {
    EncryptionProvider provider(Id, QStringLiteral("agentKey"));
    const QByteArray cipher = provider.encryptContent("a secret that spans two blocks");
    EXPECT_THROW(provider.decryptContent(cipher.left(cipher.size() - 3)), CryptoException);
    EXPECT_THROW(provider.decryptContent(QByteArray("short")), CryptoException);
    EXPECT_EQ(provider.decryptContent(cipher), QByteArray("a secret that spans two blocks"));
}

// Run by RoundTripAcrossProcesses in a process of its own; skipped otherwise.
TEST(EncryptionProviderChild, EncryptForParent) {
    const QString home = qEnvironmentVariable("QUENDREL_SECRET_CHILD_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "only run as the child of RoundTripAcrossProcesses";
    qputenv("HOME", QFile::encodeName(home));
    EncryptionProvider provider(Id, QStringLiteral("agentKey"));
    TestEnvironment::WriteFile(qEnvironmentVariable("QUENDREL_SECRET_OUT"),
                               provider.encryptContent("sk-from-another-process").toBase64());
}

TEST_F(EncryptionProviderTest, RoundTripAcrossProcesses) {
    const QString out = QDir(TestEnvironment::Root()).filePath(QStringLiteral("cipher.txt"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUENDREL_SECRET_CHILD_HOME"), QDir::homePath());
    environment.insert(QStringLiteral("QUENDREL_SECRET_OUT"), out);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EncryptionProviderChild.EncryptForParent")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    // The key the child created is the one this process finds and uses.
    EXPECT_EQ(modeOf(keyFile(QStringLiteral("agentKey"))), mode_t(0600));
    EncryptionProvider provider(Id, QStringLiteral("agentKey"));
    EXPECT_EQ(provider.decryptContent(QByteArray::fromBase64(TestEnvironment::ReadFile(out))),
              QByteArray("sk-from-another-process"));
}
