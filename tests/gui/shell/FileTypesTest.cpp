/*
 * Checks how a program registers its file types with a Linux desktop, from the quoting of a single
 * path up to two whole starts of the main form. The fixture points XDG_DATA_HOME at a temporary
 * folder and hands CDesktopServices a runner that records tool calls in a vector, so tests can
 * compare both the files on disk and the commands asked for. One test bypasses that runner and
 * passes RunDesktopTool to the free RegisterFileTypes function. Environment variables and
 * Preferences belong to the whole process, so the fixture sets them before a test and puts them
 * back after it.
 */
#include "gui/shell/FileTypes.h"

#include "gui/common/Preferences.h"
#include "gui/shell/CheckUpdatesForm.h"
#include "gui/shell/DesktopServices.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/SubscribeForm.h"
#include "support/ScopedEnv.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace file_types_test {
namespace {

// Reads an Exec argument back the way a desktop reads it: the value's escapes first, then the
// quoting, then the field codes.
QString ReadExecArgument(const QString& value) {
    // Three passes, each fed by the one before. "?" reports malformed input and cannot equal a
    // path from the table, which all start with a slash. For the path /opt/a"b/kx9 the value holds
    // two backslashes before the inner quote: the first pass leaves one, the second drops it and
    // keeps the quote.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has no partner to read, so it is kept as it stands.
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const QChar c = value[++i];
        unescaped += c == 's'   ? QChar(' ')
                     : c == 'n' ? QChar('\n')
                     : c == 't' ? QChar('\t')
                     : c == 'r' ? QChar('\r')
                                : c;
    }
    // The size test comes first: it keeps front() and back() off an empty string and stops a lone
    // quote from counting as both ends.
    if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"') return "?";
    QString unquoted;
    for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
        QChar c = unescaped[i];
        if (c == '\\') {
            // The increment stays in range because the loop ends before the closing quote.
            c = unescaped[++i];
            if (c != '"' && c != '`' && c != '$' && c != '\\') return "?";
        } else if (c == '"' || c == '`' || c == '$') {
            return "?"; // reserved inside quotes
        }
        unquoted += c;
    }
    // A percent sign must come in pairs here, so /opt/%%f/kx9 gives /opt/%f/kx9, while a single
    // one would be a field code and is refused.
    QString path;
    for (qsizetype i = 0; i < unquoted.size(); ++i) {
        if (unquoted[i] == '%') {
            if (i + 1 == unquoted.size() || unquoted[i + 1] != '%') return "?";
            ++i;
        }
        path += unquoted[i];
    }
    return path;
}

// Checks each row in two ways: against the exact text expected, and by reading that text back to
// the path. The second check catches a table entry that matches the code but that a desktop would
// read differently.
TEST(FileTypesTest, ExecArgumentIsQuotedAsTheDesktopEntryFormAsks) {
    struct Row {
        const char* path;
        const char* value;
    };
    // Quoting and value escaping add up. A dollar sign gets one backslash from the quoting, which
    // the value escape doubles to two; a backslash becomes two and then four. A tab needs no
    // quoting escape, so it ends as one backslash and a t. The expected values are raw strings, so
    // their backslashes count as written.
    const Row rows[] = {
        {"/usr/bin/kx9", R"("/usr/bin/kx9")"},
        {"/opt/My Programs/kx9", R"("/opt/My Programs/kx9")"},
        {"/opt/100%/kx9", R"("/opt/100%%/kx9")"},
        {"/opt/%f/kx9", R"("/opt/%%f/kx9")"},
        {"/opt/a\"b/kx9", R"("/opt/a\\"b/kx9")"},
        {"/opt/$HOME/kx9", R"("/opt/\\$HOME/kx9")"},
        {"/opt/a`b`/kx9", R"("/opt/a\\`b\\`/kx9")"},
        {"/opt/back\\slash/kx9", R"("/opt/back\\\\slash/kx9")"},
        {"/opt/tab\there/kx9", R"("/opt/tab\there/kx9")"},
        {"/opt/it's;(x)&|<>*?#~/kx9", R"("/opt/it's;(x)&|<>*?#~/kx9")"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DesktopExecArgument(row.path), row.value) << row.path;
        EXPECT_EQ(ReadExecArgument(DesktopExecArgument(row.path)), row.path) << row.path;
    }
}

// The inode tells a replaced file from an untouched one even when the content is the same, since a
// new file moved over the old one brings its own inode.
struct SFileStamp {
    ino_t inode = 0;
    qint64 size = 0;
};

// Every file below folder by its path relative to it.
std::map<QString, SFileStamp> FileStamps(const QString& folder) {
    std::map<QString, SFileStamp> stamps;
    // Hidden files are included so that a leftover with a dot name would show up in the counts.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            stamps[QDir(folder).relativeFilePath(path)] = {st.st_ino, qint64(st.st_size)};
    }
    return stamps;
}

// A file that cannot be opened reads as empty, so a missing file fails the caller's content check
// instead of needing a test of its own.
QByteArray ReadFileTypesFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileTypesRegistrationTest : public ::testing::Test {
protected:
    QTemporaryDir data;
    // Supplies paths for the program; the tests create no program file in it.
    QTemporaryDir programs;
    // Read while the fixture is constructed, which is before SetUp replaces the variable.
    QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    std::vector<QStringList> runs; // each run: program, then its arguments

    void SetUp() override {
        // Starts from default preferences, since a test may switch registration off in this shared
        // object.
        Preferences = SPreferences{};
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", oldDataHome);
        Preferences = SPreferences{};
    }
    // The runner captures this and appends to runs, so the returned object must not be used after
    // the fixture is gone. Objects made by several calls share the one list.
    CDesktopServices Services(const QString& programPath) {
        return CDesktopServices(programPath, [this](const QString& program, const QStringList& a) {
            runs.push_back(QStringList{program} + a);
        });
    }
};

// Registers three times into the same folder: into an empty one, again unchanged, and with another
// program path. The steps build on each other, so their order matters.
TEST_F(FileTypesRegistrationTest, FirstStartWritesTheFilesAndLaterStartsWriteNothing) {
    const QString program = programs.path() + "/My Programs 100%/kx9";
    CDesktopServices services = Services(program);
    ASSERT_TRUE(services.RegisterFileTypes());
    const QString d = data.path();

    // The MIME package, read as XML: the four types in order with their globs and names.
    CXMLNode root("mime-info");
    ASSERT_TRUE(root.ReadFromFile((d + "/mime/packages/kx9-vora.xml").toStdString())) << root.error;
    root.write = false;
    struct Type {
        const char* type;
        const char* comment;
        const char* glob;
    };
    const Type types[] = {
        {"application/x-kx9-vora-schematic", "KX9 vora schematic", "*.kx9"},
        {"application/x-kx9-vora-preferences", "KX9 vora preferences", "*.kxp"},
        {"application/x-kx9-vora-backup", "KX9 vora schematic backup", "*.kx9~"},
        {"application/x-kx9-vora-component", "KX9 vora component", "*.kxc"},
    };
    // Stops the test on a wrong count, because the loop below indexes four children.
    ASSERT_EQ(root.ChildCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CXMLNode* t = root.GetNode(i);
        EXPECT_EQ(t->name, "mime-type");
        EXPECT_EQ(t->GetAttribute("type", ""), types[i].type);
        ASSERT_NE(t->GetNode("comment", 0), nullptr);
        EXPECT_EQ(t->GetNode("comment", 0)->data, types[i].comment);
        ASSERT_NE(t->GetNode("glob", 0), nullptr);
        EXPECT_EQ(t->GetNode("glob", 0)->GetAttribute("pattern", ""), types[i].glob);
        // The icon the type names is there.
        const QString icon = QString(types[i].type).replace('/', '-');
        // The icon name is the type with its slash replaced: application/x-kx9-vora-backup becomes
        // application-x-kx9-vora-backup, which is also the name of the SVG file.
        EXPECT_EQ(t->GetNode("icon", 0)->GetAttribute("name", ""), icon.toStdString());
        const QByteArray svg =
            ReadFileTypesFile(d + "/icons/hicolor/scalable/mimetypes/" + icon + ".svg");
        EXPECT_TRUE(svg.contains("<svg")) << icon.toStdString();
    }
    EXPECT_TRUE(
        ReadFileTypesFile(d + "/icons/hicolor/scalable/apps/kx9-vora.svg").contains("<svg"));

    // Split into lines so that contains() demands a whole matching line and not just a part of
    // one.
    const QStringList entry =
        QString::fromUtf8(ReadFileTypesFile(d + "/applications/kx9-vora.desktop")).split('\n');
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_EQ(entry.front(), "[Desktop Entry]");
    EXPECT_TRUE(entry.contains("Type=Application"));
    EXPECT_TRUE(entry.contains("Icon=kx9-vora"));
    // The space needs the quotes, the percent sign its double.
    EXPECT_TRUE(entry.contains("Exec=\"" + programs.path() + "/My Programs 100%%/kx9\" %f"))
        << entry.join('\n').toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-kx9-vora-schematic;"
                               "application/x-kx9-vora-preferences;application/x-kx9-vora-backup;"
                               "application/x-kx9-vora-component;"));

    // The desktop's caches are updated with argument lists naming the folders.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (QStringList{"update-mime-database", d + "/mime"}));
    EXPECT_EQ(runs[1], (QStringList{"update-desktop-database", d + "/applications"}));

    // A second start finds everything in place: no file is replaced and no tool runs.
    const auto before = FileStamps(d);
    // Seven files: the MIME package, four type icons, the program's icon and the desktop entry.
    // The recorded tools do not really run, so no cache files add to the count.
    EXPECT_EQ(before.size(), 7u);
    runs.clear();
    // A new services object, so finding nothing to do must come from the files on disk and not
    // from something remembered in the object.
    ASSERT_TRUE(Services(program).RegisterFileTypes());
    const auto after = FileStamps(d);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, stamp] : before)
        EXPECT_EQ(after.at(path).inode, stamp.inode) << path.toStdString();
    EXPECT_TRUE(runs.empty());

    // The program moved: only the desktop entry is written again.
    ASSERT_TRUE(Services(programs.path() + "/elsewhere/kx9").RegisterFileTypes());
    const auto moved = FileStamps(d);
    // The inode must be unchanged exactly when the path does not end in .desktop, so one
    // comparison covers both the replaced entry and the six files left alone.
    for (const auto& [path, stamp] : before)
        EXPECT_EQ(moved.at(path).inode == stamp.inode, !path.endsWith(".desktop"))
            << path.toStdString();
    EXPECT_TRUE(ReadFileTypesFile(d + "/applications/kx9-vora.desktop")
                    .contains(("Exec=\"" + programs.path() + "/elsewhere/kx9\" %f").toUtf8()));
    // The list was cleared before the second start, which added nothing, so both runs belong to
    // the move: one changed file is enough to update the caches.
    EXPECT_EQ(runs.size(), 2u);
}

// Being switched off counts as success, not as a failure to register.
TEST_F(FileTypesRegistrationTest, OffSwitchWritesNothing) {
    Preferences.AppRegisterFileTypes = false;
    EXPECT_TRUE(Services(programs.path() + "/kx9").RegisterFileTypes());
    EXPECT_TRUE(QDir(data.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(runs.empty());
}

TEST_F(FileTypesRegistrationTest, UnwritableDataFolderFails) {
    // A folder below a regular file cannot be made, not even by root.
    const QString blocker = data.path() + "/blocker";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    CDesktopServices services = Services(programs.path() + "/kx9");
    EXPECT_FALSE(services.RegisterFileTypes());
    EXPECT_TRUE(runs.empty());
    // The first file of the registration is the one that failed.
    EXPECT_EQ(services.FileTypesFailure(), blocker + "/mime/packages/kx9-vora.xml");
    // The same object now succeeds, which shows that the data folder is looked up at each call and
    // that a success clears the recorded failure.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_TRUE(services.RegisterFileTypes());
    EXPECT_EQ(services.FileTypesFailure(), "");
}

TEST_F(FileTypesRegistrationTest, DataFolderFollowsTheDesktopRules) {
    EXPECT_EQ(UserDataFolder(), data.path());
    for (const char* unusable : {"", "relative/share"}) {
        qputenv("XDG_DATA_HOME", unusable);
        // A relative value such as relative/share is not used as a folder; the default below the
        // home folder takes its place. TearDown restores the variable.
        EXPECT_EQ(UserDataFolder(), QDir::homePath() + "/.local/share") << unusable;
    }
}

TEST_F(FileTypesRegistrationTest, RealToolsAcceptThePackageAndMissingToolsAreNoFailure) {
    const QString d = data.path();
    // With the desktop's own tool, when this machine has it, the package must compile.
    ASSERT_TRUE(RegisterFileTypes(programs.path() + "/kx9", d, RunDesktopTool));
    // Without the tool on this machine these checks are skipped and the test goes on.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        EXPECT_TRUE(QFile::exists(d + "/mime/application/x-kx9-vora-schematic.xml"));
        EXPECT_TRUE(ReadFileTypesFile(d + "/mime/globs2").contains("*.kx9~"));
    }
    // Without any tool on the search path the files are written all the same.
    QTemporaryDir other, emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    // The result is kept in a variable so that PATH is back in place before anything is checked.
    const bool ok = RegisterFileTypes(programs.path() + "/kx9", other.path(), RunDesktopTool);
    qputenv("PATH", oldPath);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(QFile::exists(other.path() + "/applications/kx9-vora.desktop"));
    // globs2 is made by the MIME tool, so its absence confirms that no tool ran.
    EXPECT_FALSE(QFile::exists(other.path() + "/mime/globs2"));
}

TEST_F(FileTypesRegistrationTest, ProgramStartsRegisterOnceAndContactNoServer) {
    // Declared outside the loop so that both starts share one configuration folder, which makes
    // just the first of them a first run.
    QTemporaryDir config;
    const kx9test::CScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
    QCoreApplication::setApplicationName("kx9");
    CDesktopServices services = Services(programs.path() + "/kx9");
    std::vector<QString> dialogs; // any dialog of the update check or the subscription
    for (int start = 0; start < 2; ++start) {
        TMainForm form(programs.path().toStdString() + "/", &services);
        form.CreateSingleForms();
        QTimer watch;
        // Notes a visible dialog and then closes it, so the test fails with its name instead of
        // waiting on it. The timer is declared after the form and so is destroyed first, before
        // the form its lambda refers to.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QDialog* d : {static_cast<QDialog*>(form.CheckUpdatesForm),
                               static_cast<QDialog*>(form.SubscribeForm)})
                if (d->isVisible()) {
                    dialogs.push_back(d->objectName());
                    d->reject();
                }
        });
        watch.start(10);
        form.show();
        // The start-up timers, driven: the first starts the update check's on a first run.
        form.FirstTimeTimerTimer();
        form.CheckUpdatesTimerTimer();
        QCoreApplication::processEvents();
        EXPECT_EQ(start == 0, form.FirstRun);
        EXPECT_EQ(start == 1, Q); // the second start runs the periodic prompts
        EXPECT_TRUE(form.close());
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
    EXPECT_EQ(runs.size(), 2u) << "the first start only updates the desktop's caches";
    // The same seven files as after a single registration: the second start left nothing extra
    // behind.
    EXPECT_EQ(FileStamps(data.path()).size(), 7u);
}

TEST_F(FileTypesRegistrationTest, StartWarningNamesTheFilesThatCouldNotBeWritten) {
    QTemporaryDir config;
    const kx9test::CScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
    QCoreApplication::setApplicationName("kx9");
    // A folder below a regular file cannot be made, not even by root.
    const QString blocker = data.path() + "/blocker";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CDesktopServices services = Services(programs.path() + "/kx9");
    QStringList warnings;
    for (int start = 0; start < 2; ++start) {
        // The first start writes the preferences; the second, with the periodic prompts,
        // warns when registration fails.
        if (start == 1) qputenv("XDG_DATA_HOME", blocker.toUtf8());
        TMainForm form(programs.path().toStdString() + "/", &services);
        form.CreateSingleForms();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The message box is not reachable through the form, so it is looked up among the
            // application's top-level windows. Its text is saved before the click closes it.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    warnings << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
        });
        // Started before show() so that a box waiting in its own event loop is still found and
        // answered.
        watch.start(10);
        form.show();
        EXPECT_EQ(start == 1, Q);
        EXPECT_TRUE(form.close());
    }
    // Exactly one warning from two starts: the first, with a writable folder, stays silent. The
    // assertion also guards front() below.
    ASSERT_EQ(warnings.size(), 1);
    const QString& text = warnings.front();
    EXPECT_TRUE(text.contains("MIME")) << text.toStdString();
    EXPECT_TRUE(text.contains("desktop entry")) << text.toStdString();
    EXPECT_TRUE(text.contains(blocker + "/mime/packages/kx9-vora.xml")) << text.toStdString();
    // The wording must suit this platform, so it may not speak of a registry or of administrator
    // rights.
    EXPECT_FALSE(text.contains("registry", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains("administrator", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(Preferences.AppShowRegistry); // its check box was left unticked
}

} // namespace
} // namespace file_types_test
