#pragma once
// Named mutex stand-in: a lock file named after the mutex in $XDG_RUNTIME_DIR (else the temp
// folder), held with flock. The kernel releases it when the process ends, even on a crash.
#include <QString>
#include <memory>

class NamedMutex {
public:
    // Creates and takes the mutex. Returns nullptr when another process holds it or the lock
    // file cannot be made; *alreadyExists tells which.
    static std::unique_ptr<NamedMutex> Create(const QString &name, bool *alreadyExists = nullptr);
    ~NamedMutex();  // closes the handle (releases the lock)
    static QString LockFilePath(const QString &name);

private:
    explicit NamedMutex(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
