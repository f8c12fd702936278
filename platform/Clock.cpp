/*
 * Now gives the fixed moment while one is set, otherwise the system's local time.
 */
#include "platform/Clock.h"

#include <optional>

namespace {
std::optional<QDateTime> g_fixed;
}

namespace Clock {
QDateTime Now() { return g_fixed ? *g_fixed : QDateTime::currentDateTime(); }
void Fix(const QDateTime &moment) { g_fixed = moment; }
void Release() { g_fixed.reset(); }
}
