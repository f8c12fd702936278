/*
 * Reads a setting through Info and maps a Boolean or a "True" text to on.
 */
#include "core/SettingOn.h"

bool SettingOn(tINFOVARIABLE variable)
{
    const QVariant value = Info->ReturnVariable(variable);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}
