/*
 * Asks the registry store to check the settings file and, when it reports damage, asks the
 * operator whether to move the file aside or quit; the answer decides whether start-up goes on. If
 * the check itself throws, the error is shown and start-up still goes on.
 */
#include "app/SettingsCheck.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QDir>

namespace {

QString damageQuestion(const RegistryDamage &damage, const QString &keptAs)
{
    const QString what = damage.line > 0
                             ? QStringLiteral("is damaged at line %1 (%2)").arg(damage.line).arg(damage.reason)
                             : QStringLiteral("cannot be read (%1)").arg(damage.reason);
    return QStringLiteral("The settings file \"%1\" %2.\n\n"
                          "Move it aside, kept as \"%3\", and start with the default settings?\n"
                          "No quits the program and leaves the file as it is.")
        .arg(damage.file, what, QDir::toNativeSeparators(keptAs));
}

}  // namespace

bool CheckSettingsFile()
{
    std::optional<RegistryDamage> damage;
    try {
        damage = TRegistry::CheckStore();
    } catch (const Exception &e) {
        // The file itself was not looked at; later writes raise the same error where they happen.
        Dialogs::MessageDlg(e.Message(), MsgDlgType::Error, mbOK);
        return true;
    }
    if (!damage)
        return true;
    // No is the default button, and any answer but Yes quits.
    if (Dialogs::MessageDlg(damageQuestion(*damage, TRegistry::DamagedStorePath()), MsgDlgType::Error, mbYesNo, mbNo)
        != mrYes)
        return false;
    try {
        TRegistry::MoveStoreAside();
    } catch (const Exception &e) {
        Dialogs::MessageDlg(e.Message(), MsgDlgType::Error, mbOK);
        // A failed move also quits, because the damaged file would still be in place.
        return false;
    }
    return true;
}
