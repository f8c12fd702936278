// The settings file's reader on any bytes: it either refuses the text with a line inside it, or
// gives keys and values that are written back and read again unchanged, and whose look-up by name
// finds what a search through every key and value without regard to case finds.
#include "fuzz/FuzzCheck.h"
#include "platform/RegFile.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace RegFile;

int LinearKey(const Hive &hive, const QString &path)
{
    for (int i = 0; i < hive.keys().size(); ++i)
        if (hive.keys()[i].path.compare(path, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Value *LinearValue(const Key &key, const QString &name)
{
    for (const Value &v : key.values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

bool SameHive(const Hive &a, const Hive &b)
{
    if (a.keys().size() != b.keys().size())
        return false;
    for (int k = 0; k < a.keys().size(); ++k) {
        const Key &x = a.keys()[k];
        const Key &y = b.keys()[k];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (int v = 0; v < x.values.size(); ++v)
            if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type
                || x.values[v].data != y.values[v].data)
                return false;
    }
    return true;
}

// Spellings of a name that the look-up must treat alike (or not) as the linear search does.
QStringList Spellings(const QString &name)
{
    return {name, name.toUpper(), name.toLower(), name.toCaseFolded(), name + QLatin1Char('x')};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Hive hive;
    try {
        hive = parseHive(bytes);
    } catch (const ParseError &e) {
        FUZZ_CHECK(e.line >= 1 && e.line <= bytes.count('\n') + 1);
        FUZZ_CHECK(!e.what.isEmpty());
        return 0;
    }
    for (int k = 0; k < hive.keys().size(); ++k) {
        const Key &key = hive.keys()[k];
        FUZZ_CHECK(!key.path.isEmpty());
        for (const QString &path : Spellings(key.path))
            FUZZ_CHECK(hive.findKey(path) == LinearKey(hive, path));
        for (const Value &value : key.values)
            for (const QString &name : Spellings(value.name))
                FUZZ_CHECK(hive.findValue(key.path, name) == LinearValue(key, name));
    }

    const QByteArray written = formatHive(hive);
    Hive again;
    try {
        again = parseHive(written);
    } catch (const ParseError &) {
        FUZZ_CHECK(!"the program's own file is refused");
    }
    FUZZ_CHECK(SameHive(hive, again));
    FUZZ_CHECK(formatHive(again) == written);

    // A change through another spelling lands on the value that compare finds equal, keeping its
    // stored name, or is added when there is none.
    if (!hive.keys().isEmpty() && !hive.keys()[0].values.isEmpty()) {
        const QString path = hive.keys()[0].path;
        const QString upper = hive.keys()[0].values[0].name.toUpper();
        const qsizetype count = hive.keys()[0].values.size();
        const Value *existing = LinearValue(hive.keys()[0], upper);
        const QString stored = existing ? existing->name : upper;
        hive.setValue(0, Value{upper, REG_DWORD, QByteArray(4, '\1')});
        FUZZ_CHECK(hive.keys()[0].values.size() == count + (existing ? 0 : 1));
        const Value *changed = hive.findValue(path, upper);
        FUZZ_CHECK(changed && changed->name == stored && changed->type == REG_DWORD);
        const QString lower = stored.toLower();
        const Value *match = LinearValue(hive.keys()[0], lower);
        const bool found = match != nullptr;
        const bool removesStored = found && match->name.compare(stored, Qt::CaseInsensitive) == 0;
        FUZZ_CHECK(hive.removeValue(0, lower) == found);
        FUZZ_CHECK(hive.findValue(path, lower) == nullptr);
        FUZZ_CHECK((hive.findValue(path, stored) == nullptr) == removesStored);
    }
    return 0;
}
