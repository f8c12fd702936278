/*
 * Returns the version and release date fixed at build time by VersionConfig.h.
 */
#include "platform/VersionInfo.h"

#include "VersionConfig.h"

namespace VersionInfo {
QString FileVersion() { return QStringLiteral(HV_FILE_VERSION); }
QString Comments() { return QStringLiteral(HV_RELEASE_DATE); }
}
