#include "platform/RegFile.h"

#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtEndian>

namespace RegFile {

namespace {
const char kHeader[] = "Windows Registry Editor Version 5.00";
}

QByteArray stringData(const QString &text)
{
    QByteArray bytes(text.size() * 2 + 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    bytes[bytes.size() - 2] = '\0';
    bytes[bytes.size() - 1] = '\0';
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

// ---------------- the hive ----------------

// Folds unit by unit as QString::compare does without regard to case: a low surrogate after a
// high one folds with it, the high one stays as it is.
static void foldInto(QStringView name, char16_t *out)
{
    char16_t last = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (unit < 0x80) {   // the common case: only A to Z fold
            out[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
            last = unit;
            continue;
        }
        char32_t ucs4 = unit;
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            ucs4 = QChar::surrogateToUcs4(last, unit);
        last = unit;
        const char32_t fold = QChar::toCaseFolded(ucs4);
        out[i] = QChar::requiresSurrogates(fold) ? QChar::lowSurrogate(fold) : char16_t(fold);
    }
}

QString foldedName(const QString &name)
{
    QString folded(name.size(), Qt::Uninitialized);
    foldInto(name, reinterpret_cast<char16_t *>(folded.data()));
    return folded;
}

size_t foldedHash(QStringView name)
{
    QVarLengthArray<char16_t, 256> folded(name.size());
    foldInto(name, folded.data());
    return qHash(QStringView(folded.data(), folded.size()), QHashSeed::globalSeed());
}

int Hive::findKey(const QString &path) const
{
    return int(m_keyIndex.find(path, foldedHash(path),
                               [this](qsizetype k) -> const QString & { return m_keys[k].path; }));
}

int Hive::ensureKey(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('\\'));
    QString sofar;
    int index = -1;
    for (const QString &part : parts) {
        sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
        index = addKey(sofar);
        sofar = m_keys[index].path;  // keep the stored spelling of parents
    }
    return index;
}

int Hive::addKey(const QString &path)
{
    const int found = findKey(path);
    if (found >= 0)
        return found;
    m_keyIndex.add(foldedHash(path), m_keys.size());
    m_keys.append(Key{path, {}});
    m_valueIndex.append(NameIndex());
    return int(m_keys.size() - 1);
}

bool Hive::removeKeyTree(const QString &path)
{
    const QString full = foldedName(path);
    const QString below = full + QLatin1Char('\\');
    const qsizetype removed = m_keys.removeIf([&](const Key &k) {
        const QString folded = foldedName(k.path);
        return folded == full || folded.startsWith(below);
    });
    if (removed > 0)
        reindex();
    return removed > 0;
}

qsizetype Hive::findValueAt(int key, QStringView name, size_t hash) const
{
    const QList<Value> &values = m_keys[key].values;
    return m_valueIndex[key].find(name, hash, [&values](qsizetype v) -> const QString & { return values[v].name; });
}

const Value *Hive::findValue(const QString &path, const QString &name) const
{
    const int k = findKey(path);
    if (k < 0)
        return nullptr;
    const qsizetype v = findValueAt(k, name, foldedHash(name));
    return v < 0 ? nullptr : &m_keys[k].values[v];
}

void Hive::setValue(int key, Value value, bool keepName)
{
    QList<Value> &values = m_keys[key].values;
    const size_t hash = foldedHash(value.name);
    const qsizetype v = findValueAt(key, value.name, hash);
    if (v < 0) {
        m_valueIndex[key].add(hash, values.size());
        values.append(std::move(value));
        return;
    }
    if (keepName)
        value.name = std::move(values[v].name);
    values[v] = std::move(value);
}

bool Hive::removeValue(int key, const QString &name)
{
    const qsizetype v = findValueAt(key, name, foldedHash(name));
    if (v < 0)
        return false;
    m_keys[key].values.removeAt(v);
    reindex();
    return true;
}

void Hive::reindex()
{
    m_keyIndex = NameIndex();
    m_valueIndex.clear();
    for (int k = 0; k < m_keys.size(); ++k) {
        m_keyIndex.add(foldedHash(m_keys[k].path), k);
        NameIndex values;
        for (qsizetype v = 0; v < m_keys[k].values.size(); ++v)
            values.add(foldedHash(m_keys[k].values[v].name), v);
        m_valueIndex.append(std::move(values));
    }
}

// ---------------- reading the file ----------------
// The text is decoded once and read line by line through views into it, so a file's lines cost
// time in proportion to their length and make no copies but the names and data kept.

// Reads a quoted text starting at pos (on the opening quote); leaves pos after the closing quote.
static QString readQuoted(QStringView line, qsizetype &pos, int lineNo)
{
    QString out;
    ++pos;
    while (true) {
        const qsizetype run = pos;
        while (pos < line.size() && line[pos] != u'"' && line[pos] != u'\\')
            ++pos;
        if (pos >= line.size())
            break;
        if (out.isNull() && line[pos] == u'"') {   // no escapes: the text as it stands
            out = line.mid(run, pos - run).toString();
            ++pos;
            return out;
        }
        if (out.isNull())
            out.reserve(line.size() - run);
        out.append(line.mid(run, pos - run));
        if (line[pos++] == u'"')
            return out;
        if (pos >= line.size())
            break;
        const QChar e = line[pos++];
        if (e != u'\\' && e != u'"')
            throw ParseError(lineNo, QStringLiteral("unknown escape \\%1").arg(e));
        out.append(e);
    }
    throw ParseError(lineNo, QStringLiteral("unterminated text"));
}

// A byte of a hex list: two hex digits, or what QString::toUInt takes in base 16 in two characters.
static bool hexByte(QStringView byte, uint &value)
{
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? int(u - u'0')
             : u >= u'a' && u <= u'f' ? int(u - u'a' + 10)
             : u >= u'A' && u <= u'F' ? int(u - u'A' + 10)
                                      : -1;
    };
    if (byte.size() != 2)
        return false;
    const int high = digit(byte[0]), low = digit(byte[1]);
    if (high >= 0 && low >= 0) {
        value = uint(high * 16 + low);
        return true;
    }
    bool ok = false;
    value = byte.toUInt(&ok, 16);
    return ok;
}

static QByteArray parseHexList(QStringView text, int lineNo)
{
    QByteArray out;
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return out;
    out.reserve(trimmed.size() / 3 + 1);
    for (const QStringView part : trimmed.tokenize(u',')) {
        const QStringView byte = part.trimmed();
        uint v = 0;
        if (!hexByte(byte, v))
            throw ParseError(lineNo, QStringLiteral("bad byte \"%1\"").arg(byte));
        out.append(char(v));
    }
    return out;
}

// Whether text begins with word (ASCII, in lower case) in any case of its letters; no other
// character folds to these letters, so this is QString's comparison without regard to case.
static bool startsWithWord(QStringView text, QLatin1StringView word)
{
    if (text.size() < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += 0x20;
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

static Value parseValue(QStringView line, int lineNo)
{
    Value v;
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
        pos = 1;
    } else if (line.startsWith(u'"')) {
        v.name = readQuoted(line, pos, lineNo);
    } else {
        throw ParseError(lineNo, QStringLiteral("line is neither a key nor a value"));
    }
    if (pos >= line.size() || line[pos] != u'=')
        throw ParseError(lineNo, QStringLiteral("missing \"=\""));
    ++pos;
    const QStringView rest = line.mid(pos);
    if (rest.startsWith(u'"')) {
        qsizetype p = 0;
        const QString text = readQuoted(rest, p, lineNo);
        if (!rest.mid(p).trimmed().isEmpty())
            throw ParseError(lineNo, QStringLiteral("text after the value"));
        v.type = REG_SZ;
        v.data = stringData(text);
    } else if (startsWithWord(rest, QLatin1StringView("dword:"))) {
        const QStringView digits = rest.mid(6).trimmed();
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        if (digits.size() != 8 || !ok)
            throw ParseError(lineNo, QStringLiteral("bad dword \"%1\"").arg(digits));
        v.type = REG_DWORD;
        v.data = QByteArray(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(n, v.data.data());
    } else if (startsWithWord(rest, QLatin1StringView("hex"))) {
        qsizetype p = 3;
        v.type = REG_BINARY;
        if (p < rest.size() && rest[p] == u'(') {
            const qsizetype close = rest.indexOf(u')', p);
            bool ok = false;
            v.type = close < 0 ? -1 : rest.mid(p + 1, close - p - 1).toInt(&ok, 16);
            if (close < 0 || !ok || v.type < 0)
                throw ParseError(lineNo, QStringLiteral("bad value type"));
            p = close + 1;
        }
        if (p >= rest.size() || rest[p] != u':')
            throw ParseError(lineNo, QStringLiteral("missing \":\" after hex"));
        v.data = parseHexList(rest.mid(p + 1), lineNo);
    } else {
        throw ParseError(lineNo, QStringLiteral("unknown value kind"));
    }
    return v;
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

// The file's lines in order, each without its line break. UTF-8 text is decoded a line at a time
// into one buffer, so a large file is never held a second time as a whole; a line of bytes that
// is no text (cut inside a character, or binary) raises with its number.
class LineReader {
public:
    explicit LineReader(const QByteArray &bytes)
    {
        if (bytes.startsWith("\xFF\xFE")) {   // regedit itself writes UTF-16LE
            m_utf16 = true;
            m_text = decodeUtf16(bytes.mid(2));
            m_size = m_text.size();
        } else {
            m_bytes = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
            m_size = m_bytes.size();
        }
    }
    bool atEnd() const { return m_next > m_size; }
    int lineNo() const { return m_lineNo; }   // of the line read last
    // The next line; valid until the next call.
    QStringView next()
    {
        ++m_lineNo;
        QStringView line = m_utf16 ? nextUtf16() : nextUtf8();
        return line.endsWith(u'\r') ? line.chopped(1) : line;
    }

private:
    QStringView nextUtf16()
    {
        qsizetype end = m_text.indexOf(u'\n', m_next);
        if (end < 0)
            end = m_size;
        const QStringView line = QStringView(m_text).mid(m_next, end - m_next);
        m_next = end + 1;
        return line;
    }
    QStringView nextUtf8()
    {
        qsizetype end = m_bytes.indexOf('\n', m_next);
        if (end < 0)
            end = m_size;
        const QByteArrayView raw(m_bytes.constData() + m_next, end - m_next);
        m_next = end + 1;
        // UTF-8 never gives more UTF-16 units than it has bytes.
        if (m_line.size() < raw.size())
            m_line.resize(raw.size());
        char16_t *const buffer = reinterpret_cast<char16_t *>(m_line.data());
        // Most lines are ASCII and are widened as they stand; any other line goes through the
        // decoder on its own, a byte-order mark at its start dropped.
        uchar seen = 0;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            seen |= uchar(raw[i]);
            buffer[i] = uchar(raw[i]);
        }
        qsizetype length = raw.size();
        if (seen & 0x80) {
            const QChar *out = m_decoder.appendToBuffer(reinterpret_cast<QChar *>(buffer), raw);
            if (m_decoder.hasError())
                throw ParseError(m_lineNo, QStringLiteral("invalid UTF-8 text"));
            length = reinterpret_cast<const char16_t *>(out) - buffer;
        }
        if (raw.contains('\0'))
            throw ParseError(m_lineNo, QStringLiteral("binary data"));
        return QStringView(buffer, length);
    }

    QByteArray m_bytes;   // UTF-8, without its byte-order mark
    bool m_utf16 = false;
    QString m_text;       // or the UTF-16 text, decoded whole
    qsizetype m_size = 0;
    qsizetype m_next = 0;   // where the next line starts; past m_size when there is none
    int m_lineNo = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString m_line;
};

Hive parseHive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw ParseError(1, QStringLiteral("empty file"));
    LineReader lines(bytes);

    Hive hive;
    bool headerSeen = false;
    int current = -1;
    QString joined;
    while (!lines.atEnd()) {
        QStringView line = lines.next();
        const int lineNo = lines.lineNo();
        // A comment ends with its line, even when it ends in "\" (a folder name).
        if (line.startsWith(u';'))
            continue;
        // hex lists may run over several lines, each but the last ending in "\"
        if (line.endsWith(u'\\') && !line.startsWith(u'[')) {
            joined = line.toString();
            while (joined.endsWith(u'\\')) {
                if (lines.atEnd())
                    throw ParseError(lineNo, QStringLiteral("continued line at the end of the file"));
                joined.chop(1);
                joined += lines.next().trimmed();
            }
            line = joined;
        }
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!headerSeen) {
            if (trimmed != QLatin1String(kHeader))
                throw ParseError(lineNo, QStringLiteral("missing header"));
            headerSeen = true;
            continue;
        }
        if (line.startsWith(u'[')) {
            if (!trimmed.endsWith(u']') || line.startsWith(u"[-"))
                throw ParseError(lineNo, QStringLiteral("bad key line"));
            const QStringView path = trimmed.mid(1).chopped(1);
            if (path.isEmpty())
                throw ParseError(lineNo, QStringLiteral("empty key"));
            current = hive.addKey(path.toString());
            continue;
        }
        if (current < 0)
            throw ParseError(lineNo, QStringLiteral("value outside a key"));
        // A name given twice keeps its last value, in the spelling given last.
        hive.setValue(current, parseValue(line, lineNo), false);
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
    for (const Key &k : hive.keys()) {
        out += QLatin1Char('[') + k.path + QStringLiteral("]\r\n");
        for (const Value &v : k.values)
            out += formatValue(v) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

}  // namespace RegFile
