/*
 * FakeHid is the shared state a test drives and inspects; FakeHidBackend lists its devices and
 * opens FakeHidLink objects over it, and every method of FakeHid and the link locks its mutex
 * before touching that state. A test calls Add before the component is made, or Arrive and Leave
 * afterwards to fire the stored watch callback. Receive and Pull wake a Read that is waiting on
 * the condition variable.
 */
#pragma once
// A HID backend that tests play: devices come and go, reports arrive, a device is pulled, and
// every output report written is kept.
#include "platform/Hid.h"

#include <QMap>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct FakeHid {
    std::mutex mutex;
    std::condition_variable wake;
    QList<Hid::DeviceEntry> devices;
    QMap<QString, int> outputLengths;  // by path
    QStringList refused;               // paths that cannot be opened
    QList<QPair<QString, QByteArray>> written;  // (path, report)
    std::deque<QByteArray> incoming;
    // Set by Pull and cleared by every successful Open, so a device can be reopened after it was
    // pulled.
    bool pulled = false;               // the open device is gone
    bool watching = true;
    int opened = 0;
    int enumerated = 0;
    QString openPath;
    // Stored by WatchChanges; Arrive and Leave call it only after releasing the mutex, so a
    // callback that enumerates again can lock it without deadlock.
    std::function<void()> changed;

    // Raises no change notice, so it suits setup before the component exists or a test without a
    // watch.
    void Add(const QString &path, quint16 vid, quint16 pid, const QString &product, int outputLength = 7)
    {
        std::lock_guard lock(mutex);
        devices.append({path, vid, pid, product});
        outputLengths[path] = outputLength;
    }
    void Arrive(const QString &path, quint16 vid, quint16 pid, const QString &product)
    {
        Add(path, vid, pid, product);
        if (changed)
            changed();
    }
    void Leave(const QString &path)
    {
        {
            std::lock_guard lock(mutex);
            // Removes every entry with that path, not just the first.
            devices.erase(std::remove_if(devices.begin(), devices.end(),
                                         [&](const Hid::DeviceEntry &d) { return d.path == path; }),
                          devices.end());
        }
        if (changed)
            changed();
    }
    void Receive(const QByteArray &report)
    {
        std::lock_guard lock(mutex);
        incoming.push_back(report);
        wake.notify_all();
    }
    void Pull()
    {
        std::lock_guard lock(mutex);
        pulled = true;
        wake.notify_all();
    }
    QList<QByteArray> Reports()
    {
        std::lock_guard lock(mutex);
        QList<QByteArray> out;
        for (const auto &w : written)
            out.append(w.second);
        return out;
    }
};

class FakeHidLink : public Hid::Link {
public:
    FakeHidLink(std::shared_ptr<FakeHid> hid, QString path) : m_hid(std::move(hid)), m_path(std::move(path)) {}
    ~FakeHidLink() override
    {
        std::lock_guard lock(m_hid->mutex);
        m_hid->openPath.clear();
    }
    bool Write(const quint8 *data, int length) override
    {
        // Always succeeds; the report is kept with the path of the link that wrote it.
        std::lock_guard lock(m_hid->mutex);
        m_hid->written.append({m_path, QByteArray(reinterpret_cast<const char *>(data), length)});
        return true;
    }
    int Read(quint8 *buffer, int capacity, int timeoutMs) override
    {
        std::unique_lock lock(m_hid->mutex);
        // Waits at most timeoutMs; the predicate ignores spurious wakeups and ends the wait at
        // once on a pull or a queued report.
        m_hid->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_hid->pulled || !m_hid->incoming.empty(); });
        // Checked before the queue, so reports still queued are never delivered once the device is
        // pulled; -1 tells the reader the device is gone.
        if (m_hid->pulled)
            return -1;
        if (m_hid->incoming.empty())
            return 0;
        const QByteArray report = m_hid->incoming.front();
        m_hid->incoming.pop_front();
        // A report longer than capacity is cut to capacity and its remaining bytes are dropped.
        const int n = int(qMin<qsizetype>(report.size(), capacity));
        std::memcpy(buffer, report.constData(), size_t(n));
        return n;
    }
    int OutputReportLength() override
    {
        std::lock_guard lock(m_hid->mutex);
        // QMap::value gives 0 for a path never passed to Add.
        return m_hid->outputLengths.value(m_path);
    }

private:
    std::shared_ptr<FakeHid> m_hid;
    QString m_path;
};

class FakeHidBackend : public Hid::Backend {
public:
    explicit FakeHidBackend(std::shared_ptr<FakeHid> hid) : m_hid(std::move(hid)) {}
    QList<Hid::DeviceEntry> Enumerate() override
    {
        std::lock_guard lock(m_hid->mutex);
        ++m_hid->enumerated;
        return m_hid->devices;
    }
    std::unique_ptr<Hid::Link> Open(const QString &path) override
    {
        std::lock_guard lock(m_hid->mutex);
        // Thrown before the counters change, so opened counts only successful opens.
        if (m_hid->refused.contains(path))
            throw EHidError(QStringLiteral("HID device %1 could not be opened: Permission denied").arg(path));
        ++m_hid->opened;
        m_hid->openPath = path;
        m_hid->pulled = false;
        return std::make_unique<FakeHidLink>(m_hid, path);
    }
    bool WatchChanges(std::function<void()> changed) override
    {
        // The callback is stored even when watching is false and the component is told there is no
        // watch.
        m_hid->changed = std::move(changed);
        return m_hid->watching;
    }

private:
    std::shared_ptr<FakeHid> m_hid;
};

// A component over a fresh fake.
inline std::unique_ptr<TnrHid> MakeFakeHid(const std::shared_ptr<FakeHid> &hid)
{
    // Each call builds its own backend over the given fake, so a test keeps its handle to the fake
    // and inspects it afterwards.
    return std::make_unique<TnrHid>(nullptr, std::make_unique<FakeHidBackend>(hid));
}
