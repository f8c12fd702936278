// Reads the output reports out of a HID report descriptor (the items of the HID class
// definition: global Report Size, Report Count, Report ID, Push and Pop; main item Output).
#include "platform/Hid.h"

#include <QList>
#include <QPair>

namespace Hid {

namespace {
constexpr int MaxReportBytes = 16384;  // hidraw's largest report
constexpr quint64 MaxBits = quint64(MaxReportBytes) * 8;
}

int OutputReportLengthOf(const QByteArray &descriptor)
{
    struct Globals {
        quint32 reportSize = 0;
        quint32 reportCount = 0;
        quint32 reportId = 0;
    };
    Globals globals;
    QList<Globals> stack;
    QList<QPair<quint32, quint64>> bitsById;  // output bits declared per report id
    const auto *d = reinterpret_cast<const quint8 *>(descriptor.constData());
    const qsizetype size = descriptor.size();
    for (qsizetype i = 0; i < size;) {
        const quint8 prefix = d[i];
        if (prefix == 0xFE) {  // long item: size byte, tag byte, data
            i += 3 + (i + 1 < size ? d[i + 1] : 0);
            continue;
        }
        const int length = (prefix & 3) == 3 ? 4 : prefix & 3;
        if (i + 1 + length > size)
            break;  // cut descriptor
        quint32 value = 0;
        for (int b = 0; b < length; ++b)
            value |= quint32(d[i + 1 + b]) << (8 * b);
        i += 1 + length;

        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 0 && tag == 0x9) {  // main item Output
            const quint64 bits = qMin(quint64(globals.reportSize) * globals.reportCount, MaxBits);
            auto it = std::find_if(bitsById.begin(), bitsById.end(),
                                   [&](const auto &p) { return p.first == globals.reportId; });
            if (it == bitsById.end())
                bitsById.append({globals.reportId, bits});
            else
                it->second = qMin(it->second + bits, MaxBits);
        } else if (type == 1) {  // global items
            switch (tag) {
            case 0x7: globals.reportSize = value; break;
            case 0x8: globals.reportId = value; break;
            case 0x9: globals.reportCount = value; break;
            case 0xA: stack.append(globals); break;
            case 0xB:
                if (!stack.isEmpty())
                    globals = stack.takeLast();
                break;
            default: break;
            }
        }
    }
    quint64 longest = 0;
    for (const auto &p : bitsById)
        longest = qMax(longest, p.second);
    if (longest == 0)
        return 0;
    return int(qMin<quint64>((longest + 7) / 8 + 1, quint64(MaxReportBytes)));
}

}  // namespace Hid
