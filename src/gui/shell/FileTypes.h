#pragma once
// The program's file types made known to the desktop for the user alone, the freedesktop way:
// a shared-mime-info package, icons and a desktop entry whose Exec line names this program,
// all under the user's data folder. Files that already hold what would be written are left
// alone, so a start after the first writes nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct SFileType {
    const char* extension;   // without the dot
    const char* mimeType;    // the type's name in the MIME database
    const char* description; // shown by file managers
    const char* colour;      // the icon's fill, an SVG colour
};

// Documents, preferences files, document backups and library components, in this order.
const std::vector<SFileType>& FileTypes();

// One file of the registration: its path below the data folder and its content.
struct SRegistrationFile {
    QString path;
    QByteArray content;
};

// Every file that registers the types for the program file at programPath.
std::vector<SRegistrationFile> FileTypeFiles(const QString& programPath);

// programPath as one argument of a desktop entry's Exec line: quoted, with the characters that
// quoting reserves escaped, "%" doubled, and the value's own escapes applied on top.
QString DesktopExecArgument(const QString& programPath);

// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share.
QString UserDataFolder();

// Runs a desktop tool with its argument list, never through a shell; a missing tool is no
// failure.
using CToolRunner = std::function<void(const QString& program, const QStringList& arguments)>;
// Finds the program on the search path and runs it, waiting a few seconds at most.
void RunDesktopTool(const QString& program, const QStringList& arguments);

// Writes the files that differ from what is there and, when any did, updates the desktop's
// MIME and desktop-entry caches of dataFolder. False when a file could not be written; its
// path then goes to failedPath, when given.
bool RegisterFileTypes(const QString& programPath, const QString& dataFolder,
                       const CToolRunner& runTool, QString* failedPath = nullptr);
