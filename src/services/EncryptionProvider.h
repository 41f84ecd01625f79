#pragma once

#include <QByteArray>
#include <QString>

// Keeps small secrets unreadable in the settings file. Each secret name has its own random AES
// key in a file of that name in the folder "." + application identifier in the user's home folder
// (mode 0700, key files 0600). Values are AES-128-CBC cipher bytes; callers store them in Base64.
class EncryptionProvider {
public:
    static constexpr int KeyLength = 16;

    // Raises RuntimeException when either text is empty (or the name is no plain file name).
    // Creates the key folder and the name's key file when they are missing.
    EncryptionProvider(const QString& bundleId, const QString& name);
    virtual ~EncryptionProvider() = default;

    // The plain bytes of cipher bytes. Raises NilObjectException without a usable key and
    // CryptoException when the bytes do not decrypt.
    virtual QByteArray decryptContent(const QByteArray& cipher);
    // The cipher bytes of plain bytes. Raises NilObjectException without a usable key.
    virtual QByteArray encryptContent(const QByteArray& plain);
    virtual bool Exists() const { return false; }
    // The key, or empty when the key file is missing, unreadable or does not hold 16 bytes.
    virtual QByteArray getPassword() const;
    // Writes a new key when the key file is missing, or always with overwrite.
    virtual void setPassword(bool overwrite);

    QString KeyFolder() const;
    QString KeyFile() const;

private:
    void checkValid() const;
    QByteArray usableKey() const;
    static QByteArray generate();
    static QByteArray initializationVector();

    QString bundleId;
    QString name;
};
