// The log-file name rules on any path: the serial number is characters 6 to 9 of the name (after
// the last "/", with no byte-order-mark handling), and a backup name keeps the folder and ends in
// the backup extension.
#include "core/LogImport.h"
#include "fuzz/FuzzCheck.h"
#include "platform/WinPath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The bytes as UTF-16 code units, so every character (U+FEFF, lone surrogates, NUL) occurs.
    QString path(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(path.data(), data, size / 2 * 2);
    if (size % 2)
        path.append(QChar(data[size - 1]));

    const QString name = LogFileName(path);
    FUZZ_CHECK(!name.contains(u'/'));
    FUZZ_CHECK(path.endsWith(name));

    const QString serial = UnitSerialNumber(path);
    QString expected = name.left(15).mid(5, 4);
    if (const qsizetype nul = expected.indexOf(QChar(u'\0')); nul >= 0)
        expected.truncate(nul);
    FUZZ_CHECK(serial == expected);

    const QString backup = BackupFileName(path);
    FUZZ_CHECK(backup.endsWith(QLatin1String(BackupExtension)));
    FUZZ_CHECK(WinPath::ExtractFilePath(backup) == WinPath::ExtractFilePath(path));

    const QString backupName = LogFileName(backup);
    for (int n : {0, 1, 2, 17}) {
        const QString numbered = NumberedBackupName(backupName, n);
        FUZZ_CHECK(numbered.endsWith(QLatin1String(BackupExtension)));
        FUZZ_CHECK(n < 2 ? numbered == backupName : numbered != backupName);
    }
    return 0;
}
