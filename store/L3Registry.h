#pragma once
// The program's settings: seven named values under one registry key of the current user.
// Nothing is cached: each access opens the key, touches one value and closes it again.
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>

class TRegistry;

enum tINFOVARIABLE : std::uint8_t {
    ivDATABASEPATH = 0,
    ivDATABASENAME = 1,
    ivSUPERVISORPASSWORD = 2,
    ivLOGFILE = 3,
    ivSUPPRESSWARNINGS = 4,
    ivDELETEONREADLOGFILE = 5,
    ivBACKUPONREADLOGFILE = 6,
};

enum tInfoVarType : std::uint8_t { ivtString = 0, ivtInteger = 1, ivtFloat = 2, ivtBoolean = 3 };

struct tInfoVarRec {
    const char *Name;
    tInfoVarType ValueType;
    QVariant DefaultValue;  // by ValueType: QString, int, double or bool
};

// Indexed by tINFOVARIABLE.
extern const std::array<tInfoVarRec, 7> InfoVariables;

// Values cross this interface as variants: invalid (empty), QString, int, double or bool.
class tInfo {
public:
    tInfo();
    ~tInfo();

    QString RegPath;  // key below HKEY_CURRENT_USER; empty until the program entry sets it

    QString ReturnVariableName(unsigned Indx) const;
    QVariant ReturnVariableConst(unsigned Indx) const;
    QVariant ReturnVariable(unsigned Indx);
    void SetVariable(unsigned Indx, const QVariant &V);

    // The supervisor login's master password: the value "Master Password" under the program's key,
    // so that a site can change it; MasterPasswordDefault while the key holds none. Reading never
    // writes it. Not one of the seven settings.
    static constexpr const char *MasterPasswordName = "Master Password";
    static constexpr const char *MasterPasswordDefault = "pelix7";
    QString ReturnMasterPassword();

private:
    std::unique_ptr<TRegistry> reg;
};

// The one settings object; exists from static initialisation until the process ends.
extern tInfo *Info;
