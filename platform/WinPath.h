#pragma once
// Folder names are given in Windows form ("\HalverinLogger\"); these helpers turn them into paths
// of this platform. Names stay exactly as given.
#include <QString>

namespace WinPath {
// Replaces every "\" by "/"; a doubled separator reads as one, as the file system does.
QString ToNative(const QString &windowsPath);
// The directory part of a path with its trailing separator ("/opt/hv/bin/").
QString ExtractFilePath(const QString &path);
// Name and extension helpers for paths of this platform: only "/" separates folders, so a name
// holding ":" or "\\" is one file name.
QString ExtractFileName(const QString &path);
QString ChangeFileExt(const QString &path, const QString &ext);
}
