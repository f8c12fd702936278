#pragma once
// The one way a yes/no setting is read.
#include "store/L3Registry.h"

// On when the setting holds a true Boolean or the text "True" in any case; off otherwise,
// also when it is missing.
bool SettingOn(tINFOVARIABLE variable);
