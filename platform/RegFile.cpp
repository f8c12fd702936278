#include "platform/RegFile.h"

#include <QStringDecoder>
#include <QSysInfo>
#include <QtEndian>

namespace RegFile {

namespace {
const char kHeader[] = "Windows Registry Editor Version 5.00";
}

QByteArray stringData(const QString &text)
{
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    bytes.append(2, '\0');
    return bytes;
}

QString stringFromData(const QByteArray &data)
{
    QString text;
    for (int i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(quint8(data[i]) | (quint8(data[i + 1]) << 8));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// ---------------- reading the file ----------------

// Reads a quoted text starting at pos (on the opening quote); leaves pos after the closing quote.
static QString readQuoted(const QString &line, int &pos, int lineNo)
{
    QString out;
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return out;
        if (c == QLatin1Char('\\')) {
            if (pos >= line.size())
                break;
            const QChar e = line[pos++];
            if (e != QLatin1Char('\\') && e != QLatin1Char('"'))
                throw ParseError(lineNo, QStringLiteral("unknown escape \\%1").arg(e));
            out.append(e);
        } else {
            out.append(c);
        }
    }
    throw ParseError(lineNo, QStringLiteral("unterminated text"));
}

static QByteArray parseHexList(const QString &text, int lineNo)
{
    QByteArray out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return out;
    for (const QString &part : trimmed.split(QLatin1Char(','))) {
        const QString byte = part.trimmed();
        bool ok = false;
        const uint v = byte.toUInt(&ok, 16);
        if (byte.size() != 2 || !ok)
            throw ParseError(lineNo, QStringLiteral("bad byte \"%1\"").arg(byte));
        out.append(char(v));
    }
    return out;
}

static Value parseValue(const QString &line, int lineNo)
{
    Value v;
    int pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (line.startsWith(QLatin1Char('"'))) {
        v.name = readQuoted(line, pos, lineNo);
    } else {
        throw ParseError(lineNo, QStringLiteral("line is neither a key nor a value"));
    }
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
        throw ParseError(lineNo, QStringLiteral("missing \"=\""));
    ++pos;
    const QString rest = line.mid(pos);
    if (rest.startsWith(QLatin1Char('"'))) {
        int p = 0;
        const QString text = readQuoted(rest, p, lineNo);
        if (!rest.mid(p).trimmed().isEmpty())
            throw ParseError(lineNo, QStringLiteral("text after the value"));
        v.type = REG_SZ;
        v.data = stringData(text);
    } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = rest.mid(6).trimmed();
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        if (digits.size() != 8 || !ok)
            throw ParseError(lineNo, QStringLiteral("bad dword \"%1\"").arg(digits));
        v.type = REG_DWORD;
        v.data.resize(4);
        qToLittleEndian<quint32>(n, v.data.data());
    } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        int p = 3;
        v.type = REG_BINARY;
        if (p < rest.size() && rest[p] == QLatin1Char('(')) {
            const int close = rest.indexOf(QLatin1Char(')'), p);
            bool ok = false;
            v.type = close < 0 ? -1 : rest.mid(p + 1, close - p - 1).toInt(&ok, 16);
            if (close < 0 || !ok || v.type < 0)
                throw ParseError(lineNo, QStringLiteral("bad value type"));
            p = close + 1;
        }
        if (p >= rest.size() || rest[p] != QLatin1Char(':'))
            throw ParseError(lineNo, QStringLiteral("missing \":\" after hex"));
        v.data = parseHexList(rest.mid(p + 1), lineNo);
    } else {
        throw ParseError(lineNo, QStringLiteral("unknown value kind"));
    }
    return v;
}

// Text that is cut inside a character, or bytes that no .reg file holds (a binary file), raise with
// the line they stand on.
static QString decodeUtf8(const QByteArray &bytes)
{
    QString text;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decode(lines[i]);
        if (decode.hasError())
            throw ParseError(i + 1, QStringLiteral("invalid UTF-8 text"));
        if (lines[i].contains('\0'))
            throw ParseError(i + 1, QStringLiteral("binary data"));
        if (i > 0)
            text += QLatin1Char('\n');
        text += line;
    }
    return text;
}

static QString decodeUtf16(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    int lineNo = 1;
    const auto unitAt = [&](qsizetype i) { return char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)); };
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = unitAt(i);
        if (c == 0)
            throw ParseError(lineNo, QStringLiteral("binary data"));
        if (QChar::isLowSurrogate(c))
            throw ParseError(lineNo, QStringLiteral("invalid UTF-16 text"));
        if (QChar::isHighSurrogate(c)) {
            if (i + 3 >= bytes.size() || !QChar::isLowSurrogate(unitAt(i + 2)))
                throw ParseError(lineNo, QStringLiteral("invalid UTF-16 text"));
            text.append(QChar(c));
            i += 2;
            text.append(QChar(unitAt(i)));
            continue;
        }
        if (c == u'\n')
            ++lineNo;
        text.append(QChar(c));
    }
    if (bytes.size() % 2 != 0)
        throw ParseError(lineNo, QStringLiteral("invalid UTF-16 text"));
    return text;
}

Hive parseHive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw ParseError(1, QStringLiteral("empty file"));
    QString text;
    if (bytes.startsWith("\xFF\xFE"))  // regedit itself writes UTF-16LE
        text = decodeUtf16(bytes.mid(2));
    else
        text = decodeUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));

    Hive hive;
    bool headerSeen = false;
    int current = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A comment ends with its line, even when it ends in "\" (a folder name).
        if (line.startsWith(QLatin1Char(';')))
            continue;
        // hex lists may run over several lines, each but the last ending in "\"
        while (line.endsWith(QLatin1Char('\\')) && !line.startsWith(QLatin1Char('['))) {
            if (i + 1 >= lines.size())
                throw ParseError(lineNo, QStringLiteral("continued line at the end of the file"));
            QString next = lines[++i];
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            line.chop(1);
            line += next.trimmed();
        }
        if (line.trimmed().isEmpty())
            continue;
        if (!headerSeen) {
            if (line.trimmed() != QLatin1String(kHeader))
                throw ParseError(lineNo, QStringLiteral("missing header"));
            headerSeen = true;
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.trimmed().endsWith(QLatin1Char(']')) || line.startsWith(QLatin1String("[-")))
                throw ParseError(lineNo, QStringLiteral("bad key line"));
            const QString path = line.trimmed().mid(1).chopped(1);
            if (path.isEmpty())
                throw ParseError(lineNo, QStringLiteral("empty key"));
            current = hive.findKey(path);
            if (current < 0) {
                hive.keys.append(Key{path, {}});
                current = hive.keys.size() - 1;
            }
            continue;
        }
        if (current < 0)
            throw ParseError(lineNo, QStringLiteral("value outside a key"));
        Value v = parseValue(line, lineNo);
        QList<Value> &values = hive.keys[current].values;
        bool replaced = false;
        for (Value &old : values)
            if (old.name.compare(v.name, Qt::CaseInsensitive) == 0) {
                old = v;
                replaced = true;
            }
        if (!replaced)
            values.append(v);
    }
    if (!headerSeen)
        throw ParseError(1, QStringLiteral("missing header"));
    return hive;
}

// ---------------- writing the file ----------------

static QString quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

static QString hexList(const QString &prefix, const QByteArray &data)
{
    QString out = prefix;
    int width = prefix.size();
    for (int i = 0; i < data.size(); ++i) {
        const QString byte = QStringLiteral("%1").arg(quint8(data[i]), 2, 16, QLatin1Char('0'));
        out += byte;
        width += 2;
        if (i + 1 < data.size()) {
            out += QLatin1Char(',');
            ++width;
            if (width > 76) {
                out += QStringLiteral("\\\r\n  ");
                width = 2;
            }
        }
    }
    return out;
}

static QString formatValue(const Value &v)
{
    const QString name = v.name.isEmpty() ? QStringLiteral("@") : quote(v.name);
    if (v.type == REG_SZ) {
        const QString text = stringFromData(v.data);
        // Line breaks and NULs cannot stand in a quoted text; hex(1) keeps them intact.
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
            && stringData(text) == v.data)
            return name + QLatin1Char('=') + quote(text);
    }
    if (v.type == REG_DWORD && v.data.size() == 4)
        return name + QStringLiteral("=dword:%1").arg(qFromLittleEndian<quint32>(v.data.constData()), 8, 16,
                                                       QLatin1Char('0'));
    if (v.type == REG_BINARY)
        return hexList(name + QStringLiteral("=hex:"), v.data);
    return hexList(name + QStringLiteral("=hex(%1):").arg(v.type, 0, 16), v.data);
}

QByteArray formatHive(const Hive &hive)
{
    QString out = QLatin1String(kHeader) + QStringLiteral("\r\n\r\n");
    for (const Key &k : hive.keys) {
        out += QLatin1Char('[') + k.path + QStringLiteral("]\r\n");
        for (const Value &v : k.values)
            out += formatValue(v) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

}  // namespace RegFile
