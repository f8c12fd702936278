/*
 * Keeps the program's seven settings as rows of name, type and default, and reads or writes each
 * one as a value under the registry key held in tInfo::RegPath. ReturnVariable reads with the read
 * for the row's type and, when the value is missing, writes the row's default and returns it.
 * SetVariable converts the variant to the row's type before it opens the key, then writes it.
 * After each successful OpenKey a KeyCloser closes the key on every way out, exceptions included.
 * While RegPath is empty, both methods only show a message.
 */
#include "store/L3Registry.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <limits>

// Rows follow tINFOVARIABLE's order. The path default drops the last segment of the resolved
// executable path, so /opt/logger/bin/logger gives /opt/logger/bin, and it is computed once during
// static initialisation.
const std::array<tInfoVarRec, 7> InfoVariables = {{
    // The program's own folder, where the build (as an installer would) puts the empty database.
    {"DataBase Path", ivtString,
     QVariant(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2))},
    {"DataBase Name", ivtString, QVariant(QStringLiteral("HVLLoggerDB.mdb"))},
    {"Supervisor Password", ivtString, QVariant(QStringLiteral("tavur"))},
    {"Log Errors", ivtBoolean, QVariant(false)},
    {"Suppress Warnings", ivtBoolean, QVariant(false)},
    {"Delete On Read", ivtBoolean, QVariant(false)},
    {"Backup On Read", ivtBoolean, QVariant(true)},
}};

// Created before the program entry runs and never freed, so late readers still find it.
tInfo *Info = new tInfo;

namespace {

const QString kSetRegPath = QStringLiteral("Set Info.RegPath");

// An index past the table has no row; it is treated like a row of unknown type.
bool knownType(unsigned Indx)
{
    return Indx < InfoVariables.size() && InfoVariables[Indx].ValueType <= ivtBoolean;
}

QString describe(const QVariant &V) { return V.toString(); }

bool parseNumber(const QString &text, double &out)
{
    bool ok = false;
    const QString t = text.trimmed();
    // The C locale is tried first, so "1.5" always parses; the system locale then also accepts a
    // local form such as "1,5". An infinite or NaN result is refused even when the text parses.
    out = QLocale::c().toDouble(t, &ok);
    if (!ok)
        out = QLocale::system().toDouble(t, &ok);
    return ok && std::isfinite(out);
}

// An empty variant gives 0 and a bool gives 0 or 1. A string must be a whole decimal integer after
// trimming, so "2.5" raises. Any other type that converts to double is rounded.
int toInteger(const QVariant &V)
{
    const auto fail = [&] {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(describe(V)));
    };
    double d = 0;
    switch (V.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::Bool: return V.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const int n = V.toString().trimmed().toInt(&ok);
        if (!ok)
            fail();
        return n;
    }
    default:
        if (!V.canConvert<double>())
            fail();
        d = V.toDouble();
    }
    // nearbyint follows the current rounding mode, where halves go to the even neighbour by
    // default: 2.5 gives 2 and 3.5 gives 4. NaN and values outside int's range then raise.
    d = std::nearbyint(d);
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        fail();
    return int(d);
}

double toFloat(const QVariant &V)
{
    switch (V.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::Bool: return V.toBool() ? 1 : 0;
    case QMetaType::QString: {
        double d = 0;
        if (parseNumber(V.toString(), d))
            return d;
        break;
    }
    default:
        if (V.canConvert<double>())
            return V.toDouble();
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(describe(V)));
}

// A string is True or False in any case, or else a number where nonzero means true: "0" gives
// false and "2" gives true. Other numeric types follow the same nonzero rule.
bool toBoolean(const QVariant &V)
{
    switch (V.typeId()) {
    case QMetaType::UnknownType: return false;
    case QMetaType::Bool: return V.toBool();
    case QMetaType::QString: {
        const QString t = V.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseNumber(t, d))
            return d != 0;
        break;
    }
    default:
        if (V.canConvert<double>())
            return V.toDouble() != 0;
    }
    throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Boolean): '%1'")
                            .arg(describe(V)));
}

// V converted to a setting's type; raises EConvertError when it does not fit.
QVariant convertTo(tInfoVarType type, const QVariant &V)
{
    switch (type) {
    case ivtString: return QVariant(V.toString());
    case ivtInteger: return QVariant(toInteger(V));
    case ivtFloat: return QVariant(toFloat(V));
    case ivtBoolean: return QVariant(toBoolean(V));
    }
    return {};
}

// Writes a value already of the setting's type with the write of that type.
void writeAs(TRegistry &reg, const QString &name, tInfoVarType type, const QVariant &value)
{
    switch (type) {
    case ivtString: reg.WriteString(name, value.toString()); break;
    case ivtInteger: reg.WriteInteger(name, value.toInt()); break;
    case ivtFloat: reg.WriteFloat(name, value.toDouble()); break;
    case ivtBoolean: reg.WriteBool(name, value.toBool()); break;
    }
}

// No handle survives a call, also when a read raises.
struct KeyCloser {
    // It is built only after OpenKey succeeded, so CloseKey never runs for a key that was not
    // opened.
    TRegistry &reg;
    ~KeyCloser() { reg.CloseKey(); }
};

}  // namespace

tInfo::tInfo() : reg(std::make_unique<TRegistry>()) {}
// Defined here, where TRegistry is complete, because unique_ptr's deleter needs the full type.
tInfo::~tInfo() = default;

QString tInfo::ReturnVariableName(unsigned Indx) const
{
    return Indx < InfoVariables.size() ? QString::fromLatin1(InfoVariables[Indx].Name) : QString();
}

QVariant tInfo::ReturnVariableConst(unsigned Indx) const
{
    // This does not depend on RegPath or the registry. An out-of-range or unknown index gives the
    // integer 0 rather than an invalid variant.
    if (!knownType(Indx))
        return QVariant(0);
    const tInfoVarRec &row = InfoVariables[Indx];
    switch (row.ValueType) {
    case ivtString: return QVariant(row.DefaultValue.toString());
    case ivtInteger: return QVariant(row.DefaultValue.toInt());
    case ivtFloat: return QVariant(row.DefaultValue.toDouble());
    case ivtBoolean: return QVariant(row.DefaultValue.toBool());
    }
    return QVariant(0);
}

QVariant tInfo::ReturnVariable(unsigned Indx)
{
    if (RegPath.isEmpty()) {
        Dialogs::ShowMessage(kSetRegPath);
        return {};
    }
    if (!knownType(Indx))
        return ReturnVariableConst(Indx);
    // When the key cannot be opened, the caller gets an invalid variant and no default is written.
    if (!reg->OpenKey(RegPath, true))
        return {};
    KeyCloser closer{*reg};
    const tInfoVarRec &row = InfoVariables[Indx];
    const QString name = QString::fromLatin1(row.Name);
    if (reg->ValueExists(name)) {
        switch (row.ValueType) {
        case ivtString: return QVariant(reg->ReadString(name));
        case ivtInteger: return QVariant(reg->ReadInteger(name));
        case ivtFloat: return QVariant(reg->ReadFloat(name));
        case ivtBoolean: return QVariant(reg->ReadBool(name));
        }
    }
    // A missing value is written back with its default, so the key fills in with every setting
    // that has been read at least once.
    const QVariant def = ReturnVariableConst(Indx);
    writeAs(*reg, name, row.ValueType, def);
    return def;
}

void tInfo::SetVariable(unsigned Indx, const QVariant &V)
{
    if (RegPath.isEmpty()) {
        Dialogs::ShowMessage(kSetRegPath);
        return;
    }
    // Unknown indexes are ignored without a message. An EConvertError from convertTo leaves this
    // method before the key is opened, and a failed open returns silently.
    if (!knownType(Indx))
        return;
    const tInfoVarRec &row = InfoVariables[Indx];
    const QString name = QString::fromLatin1(row.Name);
    // Convert first: a value that does not fit leaves the key untouched.
    const QVariant value = convertTo(row.ValueType, V);
    if (!reg->OpenKey(RegPath, true))
        return;
    KeyCloser closer{*reg};
    writeAs(*reg, name, row.ValueType, value);
}

QString tInfo::ReturnMasterPassword()
{
    const QString fallback = QString::fromLatin1(MasterPasswordDefault);
    // Unlike the two accessors above, this passes false to OpenKey and shows no message. An empty
    // RegPath, a key that does not open or a missing value all give MasterPasswordDefault.
    if (RegPath.isEmpty() || !reg->OpenKey(RegPath, false))
        return fallback;
    KeyCloser closer{*reg};
    const QString name = QString::fromLatin1(MasterPasswordName);
    return reg->ValueExists(name) ? reg->ReadString(name) : fallback;
}
