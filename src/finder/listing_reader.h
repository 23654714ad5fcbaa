#pragma once
// Reads the directory listing that the search batch's DIR wrote, by fixed columns:
// - a line whose first 13 characters are "Directory of " names the current folder (the rest of
//   the line, taken as it stands);
// - any other line of 82 characters or more names a file: the text from character 81 to the end;
// - shorter lines name nothing.
// Each file becomes the current folder, "\" unless the folder already ends with one, and the
// name. Before the first header the folder is "C:".

#include <QString>
#include <QStringList>

namespace kova::finder {

// The found paths of the listing `text` (ANSI bytes as UTF-8 already), lines ended by CR LF; a
// last line without one counts too.
QStringList foundPaths(const QString& text);

// Reads "C:\KOVA_DIR.DIR"; raises files::FileError or files::PathError naming the file and the
// reason when it cannot be read.
QStringList readListing();

} // namespace kova::finder
