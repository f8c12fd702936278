#include "platform/NamedMutex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString NamedMutex::LockFilePath(const QString &name)
{
    // A mutex name is one file name: separators must not lead elsewhere.
    QString file = name;
    file.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        file.prepend(QLatin1Char('_'));
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir + QLatin1Char('/') + file + QStringLiteral(".lock");
    // The temp folder is shared by all users: each user has a mutex of their own.
    return QDir::tempPath() + QLatin1Char('/') + file + QStringLiteral("-%1.lock").arg(::geteuid());
}

std::unique_ptr<NamedMutex> NamedMutex::Create(const QString &name, bool *alreadyExists, QString *error)
{
    if (alreadyExists)
        *alreadyExists = false;
    const QString path = LockFilePath(name);
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("The lock file \"%1\" cannot be created: %2").arg(path, reason);
        return nullptr;
    };
    // Never through a link, and never a file of another user, who could hold it to keep us out.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(QStringLiteral("it belongs to another user or is no file"));
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            if (alreadyExists)
                *alreadyExists = true;
            return nullptr;
        }
        return failed(QString::fromLocal8Bit(std::strerror(err)));
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd));
}

NamedMutex::~NamedMutex()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
