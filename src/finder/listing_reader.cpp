/*
 * Turns a directory listing into full paths in one pass, each file line joined to the folder of
 * the latest header above it.
 */
#include "finder/listing_reader.h"

#include "finder/search_batch.h"
#include "platform/files/ansi_text.h"
#include "platform/files/text_file.h"
#include "platform/files/windows_path.h"

namespace kova::finder {
namespace {

const QString kHeader = QStringLiteral("Directory of ");
// Counted from 1, so the name starts at index 80; a line of 82 characters gives a name of two.
constexpr int kNameColumn = 81;

} // namespace

QStringList foundPaths(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line, not a line
    QStringList found;
    QString folder = QStringLiteral("C:");
    for (const QString& line : lines) {
        if (line.startsWith(kHeader)) {
            folder = line.mid(kHeader.size());
        } else if (line.size() >= kNameColumn + 1) {
            // "C:\" already ends with the separator, while "C:\DOS" needs one before the name.
            const QString separator = folder.endsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("\\");
            found << folder + separator + line.mid(kNameColumn - 1);
        }
    }
    return found;
}

QStringList readListing()
{
    const std::string bytes = files::readWholeFile(files::resolveWindowsPath(kListingFile));
    return foundPaths(QString::fromStdString(files::fromAnsi(bytes)));
}

} // namespace kova::finder
