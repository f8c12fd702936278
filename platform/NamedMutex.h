#pragma once
// Named mutex stand-in: a lock file named after the mutex in $XDG_RUNTIME_DIR (else the temp
// folder, under a name that carries the user id), held with flock. The kernel releases it when
// the process ends, even on a crash.
#include <QString>
#include <memory>

class NamedMutex {
public:
    // Creates and takes the mutex. Returns nullptr when another process holds it
    // (*alreadyExists true) or when the lock cannot be made (*error says why, naming the file).
    static std::unique_ptr<NamedMutex> Create(const QString &name, bool *alreadyExists = nullptr,
                                              QString *error = nullptr);
    ~NamedMutex();  // closes the handle (releases the lock)
    static QString LockFilePath(const QString &name);

private:
    explicit NamedMutex(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
