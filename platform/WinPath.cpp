/*
 * Turns Windows-form folder names into paths of this platform, and splits or renames paths at the
 * last "/" only.
 */
#include "platform/WinPath.h"

namespace {
// Only "/" separates folders here; ":" and "\\" are characters of a file name.
int lastSeparator(const QString &path)
{
    return int(path.lastIndexOf(QLatin1Char('/')));
}
}

namespace WinPath {
QString ToNative(const QString &windowsPath)
{
    QString out;
    out.reserve(windowsPath.size());
    for (QChar c : windowsPath) {
        const bool separator = c == QLatin1Char('\\') || c == QLatin1Char('/');
        if (separator) {
            // Out starts empty, so a leading separator stays; one right after another is dropped:
            // "\\a\\\\b" becomes "/a/b".
            if (!out.endsWith(QLatin1Char('/')))
                out.append(QLatin1Char('/'));
        } else {
            out.append(c);
        }
    }
    return out;
}

// With no "/", lastSeparator gives -1, so the folder part is empty.
QString ExtractFilePath(const QString &path) { return path.left(lastSeparator(path) + 1); }

QString ExtractFileName(const QString &path) { return path.mid(lastSeparator(path) + 1); }

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // No dot, or one before the last "/", means no extension, so ext is appended.
    if (dot <= lastSeparator(path))
        return path + ext;
    return path.left(dot) + ext;
}
}
