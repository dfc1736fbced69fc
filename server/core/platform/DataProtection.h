#pragma once

#include <QString>

// Keeps secrets at rest in protected text: authenticated encryption under a per-user
// key file (0600) in the user's configuration folder, created on first use.
class DataProtection
{
public:
    // The protected text: a marker followed by base64 of nonce and ciphertext. Makes the key
    // on first use; a key file of the wrong size is set aside (logged) for a new key.
    // Empty on failure (no key available); the caller must then not store the value.
    static QString protect(const QString& plain);
    // True and `plain` filled when `stored` is protected text that decrypts here. Never
    // makes a key: without the key file nothing decrypts.
    static bool unprotect(const QString& stored, QString* plain);
    // True when `stored` carries the marker of protected text.
    static bool isProtected(const QString& stored);
    // $XDG_CONFIG_HOME (else ~/.config) /zuvserver/secret.key
    static QString keyFilePath();

private:
    // A key file that others may read is brought back to owner-only first.
    static bool loadKey(unsigned char* key, bool create);
};
