#pragma once
// One source of "now" for the whole program, so tests can fix the time.
#include <QDateTime>

namespace Clock {
QDateTime Now();                     // current local date and time (or the fixed one)
void Fix(const QDateTime &moment);   // tests: every Now() returns this from here on
void Release();                      // back to the real clock
}
