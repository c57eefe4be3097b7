/*
 * Builds the desktop registration of the program's file types in memory, then brings the user's
 * data folder into line with it. One type table feeds the MIME package, the type icons and the
 * desktop entry, so a type added there reaches all three. FileTypeFiles pairs each content with
 * its relative path, and RegisterFileTypes compares, writes and finally has the caches rebuilt
 * through the runner it is given. RunDesktopTool fits that runner's signature and keeps its waits
 * bounded.
 */
#include "gui/shell/FileTypes.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Names both the application icon's file and the desktop entry's Icon value; the two must stay
// equal for the icon to be found.
constexpr const char* kAppName = "kx9-vora";

// The package's icon element and the icon's file name both come from here, so they agree:
// "application/x-kx9-vora-schematic" gives "application-x-kx9-vora-schematic".
QString IconName(const SFileType& type) {
    return QString(type.mimeType).replace('/', '-');
}

// A page with a folded corner in the type's colour, the program's name and the extension.
QByteArray TypeIcon(const SFileType& type) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
               "viewBox=\"0 0 64 64\">\n"
               "  <path d=\"M12 4h28l12 12v44H12z\" fill=\"%1\" stroke=\"#203040\" "
               "stroke-width=\"2\"/>\n"
               "  <path d=\"M40 4v12h12\" fill=\"#ffffff\" stroke=\"#203040\" "
               "stroke-width=\"2\"/>\n"
               "  <path d=\"M18 30h8l4-8 6 16 4-8h6\" fill=\"none\" stroke=\"#203040\" "
               "stroke-width=\"3\"/>\n"
               "  <text x=\"32\" y=\"54\" font-family=\"sans-serif\" font-size=\"11\" "
               "font-weight=\"bold\" text-anchor=\"middle\" fill=\"#203040\">.%2</text>\n"
               "</svg>\n")
        .arg(type.colour, type.extension)
        .toUtf8();
}

QByteArray AppIcon() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
           "viewBox=\"0 0 64 64\">\n"
           "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"8\" fill=\"#b8d7f0\" "
           "stroke=\"#203040\" stroke-width=\"2\"/>\n"
           "  <path d=\"M10 40h10l6-18 10 28 6-10h12\" fill=\"none\" stroke=\"#203040\" "
           "stroke-width=\"4\"/>\n"
           "  <text x=\"32\" y=\"20\" font-family=\"sans-serif\" font-size=\"13\" "
           "font-weight=\"bold\" text-anchor=\"middle\" fill=\"#203040\">KX9</text>\n"
           "</svg>\n";
}

QByteArray MimePackage() {
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    // The table's strings go into the XML unescaped, so they must hold no "&", "<" or quote.
    for (const SFileType& type : FileTypes())
        xml += QStringLiteral("  <mime-type type=\"%1\">\n"
                              "    <comment>%2</comment>\n"
                              "    <sub-class-of type=\"application/xml\"/>\n"
                              "    <icon name=\"%3\"/>\n"
                              "    <glob pattern=\"*.%4\"/>\n"
                              "  </mime-type>\n")
                   .arg(type.mimeType, type.description, IconName(type), type.extension);
    xml += "</mime-info>\n";
    return xml.toUtf8();
}

QByteArray DesktopEntry(const QString& programPath) {
    QString mimeTypes;
    // Each type is followed by a semicolon, the last one too, as desktop entry lists are written.
    for (const SFileType& type : FileTypes())
        mimeTypes += QString(type.mimeType) + ';';
    // One arg call fills all three places in a single pass, so a "%2" inside the program's path is
    // not taken for a place marker. "%f" has no digit and stays for the desktop, which puts the
    // opened file there.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.5\n"
                          "Name=KX9 vora\n"
                          "GenericName=Circuit Simulator\n"
                          "Comment=KX9 Circuit Simulator - Vora\n"
                          "Exec=%1 %f\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "Categories=Education;Science;Electronics;Engineering;\n"
                          "MimeType=%3\n")
        .arg(DesktopExecArgument(programPath), kAppName, mimeTypes)
        .toUtf8();
}

bool HoldsAlready(const QString& path, const QByteArray& content) {
    // A larger file cannot be ours; no need to read it whole.
    std::string bytes;
    // A failed read counts as "differs", so a missing file gets written.
    return kx9::ReadRegularFile(QFile::encodeName(path).toStdString(), std::size_t(content.size()),
                                bytes, nullptr) &&
           QByteArrayView(bytes.data(), qsizetype(bytes.size())) == content;
}

bool WriteWhole(const QString& path, const QByteArray& content) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // The content goes to a temporary file that replaces the target only on commit. A failure
    // before that leaves the old file as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

} // namespace

const std::vector<SFileType>& FileTypes() {
    static const std::vector<SFileType> types = {
        {"kx9", "application/x-kx9-vora-schematic", "KX9 vora schematic", "#f0e070"},
        {"kxp", "application/x-kx9-vora-preferences", "KX9 vora preferences", "#a0d0a0"},
        {"kx9~", "application/x-kx9-vora-backup", "KX9 vora schematic backup", "#d0d0d0"},
        {"kxc", "application/x-kx9-vora-component", "KX9 vora component", "#a0c0f0"},
    };
    return types;
}

// Only the desktop entry depends on programPath: after the program has moved, the other files
// still match and are left alone.
std::vector<SRegistrationFile> FileTypeFiles(const QString& programPath) {
    std::vector<SRegistrationFile> files;
    files.push_back({"mime/packages/kx9-vora.xml", MimePackage()});
    for (const SFileType& type : FileTypes())
        files.push_back(
            {"icons/hicolor/scalable/mimetypes/" + IconName(type) + ".svg", TypeIcon(type)});
    files.push_back(
        {QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(kAppName), AppIcon()});
    files.push_back(
        {QStringLiteral("applications/%1.desktop").arg(kAppName), DesktopEntry(programPath)});
    return files;
}

QString DesktopExecArgument(const QString& programPath) {
    // The quoting of the Exec key: inside double quotes a backslash precedes ", `, $ and \;
    // a literal % is written %%.
    QString quoted = "\"";
    // For example, /opt/a$b/100% becomes "/opt/a\$b/100%%" here, and the second loop then doubles
    // the backslash: "/opt/a\\$b/100%%". A backslash in the path itself ends up as four.
    for (QChar c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    // The escapes of every string value, which a reader undoes before the quoting.
    QString value;
    for (QChar c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

QString UserDataFolder() {
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG rules ask. cleanPath also drops a trailing slash, so
    // callers can append "/" and a relative path.
    if (!home.isEmpty() && QDir::isAbsolutePath(home)) return QDir::cleanPath(home);
    return QDir::homePath() + "/.local/share";
}

void RunDesktopTool(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    // With all three streams on the null device the tool can neither wait for input nor mix its
    // output with the program's.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(3000)) return;
    // The call blocks its caller: up to 3 s for the start, 10 s for the run and 1 s more after a
    // kill. The tool's exit code is not looked at.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

bool RegisterFileTypes(const QString& programPath, const QString& dataFolder,
                       const CToolRunner& runTool, QString* failedPath) {
    bool written = false;
    for (const SRegistrationFile& file : FileTypeFiles(programPath)) {
        const QString path = dataFolder + '/' + file.path;
        // Skipping equal files keeps "written" false when nothing changed, and with it the cache
        // tools from running at every start.
        if (HoldsAlready(path, file.content)) continue;
        if (!WriteWhole(path, file.content)) {
            if (failedPath) *failedPath = path;
            // Stops at the first failure without running the tools. Files written before it stay
            // and are skipped next time; writing the failed one then sets "written", and the tools
            // cover the whole folder.
            return false;
        }
        written = true;
    }
    // An empty runner is allowed and just leaves the caches alone; calling it would throw. The
    // folders passed must match the "mime/" and "applications/" prefixes in FileTypeFiles.
    if (written && runTool) {
        runTool("update-mime-database", {dataFolder + "/mime"});
        runTool("update-desktop-database", {dataFolder + "/applications"});
    }
    return true;
}
