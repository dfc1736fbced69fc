#include "DataProtection.h"

#include "Log.h"
#include "SetAsideFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString marker = QStringLiteral("zuvprot1:");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Moves all size bytes through step (one read or write from an offset), retrying after a
// signal.
template <typename Step> bool transferAll(size_t size, Step step)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, unsigned char* out, size_t size)
{
    if (!transferAll(size, [&](size_t done) { return ::read(fd, out + done, size - done); }))
        return false;
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0; // a key file of another size is not ours
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    if (!transferAll(size, [&](size_t done) { return ::write(fd, data + done, size - done); }))
        return false;
    return ::fsync(fd) == 0;
}

bool createKey(const QByteArray& path, unsigned char* key)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    randombytes_buf(key, crypto_secretbox_KEYBYTES);
    const bool ok = writeAll(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!ok)
        ::unlink(path.constData());
    return ok;
}

// The key file is the user's alone: rights for group or others are taken away before use,
// and a file whose rights cannot be changed is not used.
bool ownerOnly(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    if ((info.st_mode & 077) == 0)
        return true;
    return ::fchmod(fd, info.st_mode & 0700) == 0;
}

bool readKey(const QByteArray& path, unsigned char* key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ok = ownerOnly(fd) && readAll(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    return ok;
}

// A key file of the wrong size (empty after a crash while it was made, or cut) cannot be a
// key, so nothing was sealed with it: it is moved aside for a new one. Anything else that
// fails to read (no rights, not a plain file) is left alone.
bool setAsideBadKey(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES))
        return false;
    const QString aside = SetAsideFile::freeName(path);
    if (aside.isEmpty() || ::rename(native.constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    Log::instance()->error(QStringLiteral("Chave de proteção %1 inválida (%2 bytes): guardada em "
                                          "%3; uma nova chave é criada")
                               .arg(path)
                               .arg(static_cast<qint64>(info.st_size))
                               .arg(aside));
    return true;
}

} // namespace

QString DataProtection::keyFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zuvserver/secret.key");
}

bool DataProtection::loadKey(unsigned char* key, bool create)
{
    if (!sodiumReady())
        return false;
    const QString path = keyFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (create && !QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700); // fails harmlessly when absent
    const QByteArray native = QFile::encodeName(path);
    if (readKey(native, key))
        return true;
    if (!create)
        return false;
    // First use, or another process is creating it right now.
    if (createKey(native, key) || readKey(native, key))
        return true;
    return setAsideBadKey(path) && (createKey(native, key) || readKey(native, key));
}

bool DataProtection::isProtected(const QString& stored)
{
    return stored.startsWith(marker);
}

QString DataProtection::protect(const QString& plain)
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, true))
        return QString();
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), 0);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    return marker + QString::fromLatin1(box.toBase64());
}

bool DataProtection::unprotect(const QString& stored, QString* plain)
{
    if (!isProtected(stored))
        return false;
    const QByteArray box = QByteArray::fromBase64(stored.mid(marker.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < overhead)
        return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, false))
        return false;
    QByteArray message(box.size() - overhead, 0);
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return false;
    *plain = QString::fromUtf8(message);
    return true;
}
