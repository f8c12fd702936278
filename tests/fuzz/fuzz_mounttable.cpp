// The mount-table parser and the drive letters laid out from it, on any text: at most one entry a
// line; letters C to Z, each once; C stands for "/"; every other letter for a mount point of the
// table that is no loop or squashfs image.
#include "fuzz/FuzzCheck.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QSet>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The monitor announces changes through the event loop; each input's notices are drained.
    static int argc = 1;
    static char name[] = "fuzz_mounttable";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<Volumes::MountEntry> entries = Volumes::ParseMountInfo(text);
    FUZZ_CHECK(entries.size() <= text.count('\n') + 1);

    Volumes::VolumeMonitor &monitor = Volumes::VolumeMonitor::Instance();
    monitor.SetDeviceQuery([](const Volumes::MountEntry &m) {
        Volumes::DeviceInfo info;
        info.busType = m.source.startsWith(QLatin1String("/dev/sd")) ? Volumes::BusTypeUsb : 0;
        return info;
    });
    monitor.SetMountTableSource([text] { return text; });

    QSet<QChar> letters;
    for (const Volumes::Drive &drive : monitor.Drives()) {
        FUZZ_CHECK(drive.letter >= u'C' && drive.letter <= u'Z');
        FUZZ_CHECK(!letters.contains(drive.letter));
        letters.insert(drive.letter);
        if (drive.letter == u'C')
            continue;
        bool fromTable = false, image = true;
        for (const Volumes::MountEntry &m : entries) {
            if (m.mountPoint != drive.root && m.mountPoint + u'/' != drive.root)
                continue;
            fromTable = true;
            if (m.fsType != QLatin1String("squashfs") && !m.source.startsWith(QLatin1String("/dev/loop")))
                image = false;
        }
        FUZZ_CHECK(fromTable);
        FUZZ_CHECK(!image);
    }
    QCoreApplication::processEvents();
    return 0;
}
