/*
 * Encrypts and decrypts byte arrays with a key kept in a file of its own. Constructing a provider
 * checks the names, makes the private folder and writes a key if there is none; each cipher call
 * then reads the key file again, builds the fixed vector and hands both to runCipher. Failure to
 * write or read the key file itself is only logged, and surfaces as an exception when a cipher
 * call finds no key.
 */
#include "services/EncryptionProvider.h"

#include "platform/RuntimeException.h"
#include "platform/KnownFolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {
// The initialisation vector is picked out of this text by these positions and Base64-decoded;
// the cipher takes the first 16 of the 27 decoded bytes. Both are fixed so that stored values
// stay readable.
constexpr char VectorSource[] = "Qm8xTrVz3KpLw9YdHs2NcFa7E";
// Each position must stay within 0 to 24, the indexes of the 25 characters. The first 22 picks
// supply the 16 bytes in use (22 * 6 = 132 bits), so changing them can garble the first block of
// values already stored.
constexpr int VectorPositions[36] = {3,  17, 8,  22, 0,  11, 5,  19, 14, 2, 24, 9,  16, 7, 21, 1, 12, 4,
                                     20, 10, 23, 6,  15, 13, 18, 3,  8,  0, 22, 11, 17, 5, 19, 2, 14, 9};
static_assert(sizeof(VectorSource) == 26, "the vector source holds 25 characters");

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Runs the whole input through AES in one pass, in either direction. The cipher reads 16 bytes
// through each of the bare key and vector pointers, so both must be at least that long. The
// context is freed on every way out, the exceptions included.
QByteArray runCipher(const QByteArray& key, const QByteArray& vector, const QByteArray& input, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(vector.constData()), encrypt ? 1 : 0) != 1)
        throw CryptoException(QStringLiteral("The cipher cannot be prepared"), 1);
    // Padding adds 1 to 16 bytes when encrypting, so one extra block is room enough: 5 bytes
    // become 16, and 16 become 32. The unused end is cut off after the final step.
    QByteArray output(input.size() + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(context.get(), out, &written,
                         reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
        throw CryptoException(encrypt ? QStringLiteral("The value cannot be encrypted")
                                      : QStringLiteral("The value cannot be decrypted with its key"),
                              1);
    output.truncate(written + last);
    return output;
}
} // namespace

// setPassword is virtual, but called from here it runs this class's version, not an override in a
// derived class.
EncryptionProvider::EncryptionProvider(const QString& bundleIdentifier, const QString& secretName)
    : bundleId(bundleIdentifier), name(secretName) {
    checkValid();
    setPassword(false);
}

void EncryptionProvider::checkValid() const {
    // The name is a file name inside the key folder: nothing that leads out of it.
    const bool nameIsPlain = name != QStringLiteral(".") && name != QStringLiteral("..") &&
                             !name.contains(u'/') && !name.contains(QChar(0));
    if (bundleId.isEmpty() || name.isEmpty() || !nameIsPlain || bundleId.contains(u'/'))
        throw RuntimeException(
            QStringLiteral("Application bundle ID or name is malformed for EncryptionProvider"), 0);
}

QString EncryptionProvider::KeyFolder() const {
    return QDir(KnownFolders::UserHome()).filePath(QStringLiteral(".") + bundleId);
}

QString EncryptionProvider::KeyFile() const {
    return QDir(KeyFolder()).filePath(name);
}

QByteArray EncryptionProvider::generate() {
    QByteArray bytes(KeyLength, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), KeyLength) != 1)
        throw CryptoException(QStringLiteral("No random bytes for a new key"), 1);
    return bytes;
}

// Replacing a key leaves the values encrypted with the old one undecryptable, so overwrite is for
// callers that can do without them.
void EncryptionProvider::setPassword(bool overwrite) {
    checkValid();
    // Only the user may reach the keys; errors here pass to the caller.
    KnownFolders::EnsurePrivateFolder(KeyFolder());
    const QString path = KeyFile();
    const QFileInfo info(path);
    // A link whose target is gone does not "exist", so it is asked for separately; it counts as a
    // key file and is not replaced.
    if ((info.exists() || info.isSymLink()) && !overwrite)
        return;
    // Written to a temporary file and renamed, so a key is never half-written.
    QSaveFile file(path);
    // The permissions are narrowed before the key is written into the file. 16 key bytes make 24
    // Base64 characters, so any other count is a failed write. Without a commit the temporary file
    // is dropped and an earlier key stays as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(generate().toBase64()) != 24 || !file.commit())
        qWarning().noquote() << "The key file" << path << "cannot be written:" << file.errorString();
}

QByteArray EncryptionProvider::getPassword() const {
    checkValid();
    QFile file(KeyFile());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The key file" << file.fileName() << "cannot be read:" << file.errorString();
        return {};
    }
    // Trimming allows for a line break at the end of the file, which the strict decoding below
    // would refuse.
    const QByteArray text = file.readAll().trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != KeyLength) {
        qWarning().noquote() << "The key file" << file.fileName()
                             << "is damaged: it does not hold a 16-byte key";
        return {};
    }
    return decoded.decoded;
}

// Turns getPassword's empty result into an exception, so that runCipher is not given an empty key
// to read 16 bytes from.
QByteArray EncryptionProvider::usableKey() const {
    const QByteArray key = getPassword();
    if (key.isEmpty())
        throw NilObjectException(
            QStringLiteral("The key of \"%1\" is missing or damaged (%2)").arg(name, KeyFile()), 1);
    return key;
}

QByteArray EncryptionProvider::initializationVector() {
    QByteArray picked;
    for (const int position : VectorPositions)
        picked.append(VectorSource[position]);
    return QByteArray::fromBase64(picked);
}

QByteArray EncryptionProvider::encryptContent(const QByteArray& plain) {
    const QByteArray vector = initializationVector();
    return runCipher(usableKey(), vector, plain, true);
}

QByteArray EncryptionProvider::decryptContent(const QByteArray& cipher) {
    const QByteArray vector = initializationVector();
    return runCipher(usableKey(), vector, cipher, false);
}
