// kx9-helpgen SOURCE OUTPUT: writes the help folder OUTPUT from the hand-written pages of
// SOURCE and the program's own tables (element types, models, parameters, symbol pictures,
// the code editor's words). A file whose text is unchanged is left alone.
#include "document/ElemType.h"
#include "gui/common/Help.h"
#include "gui/common/HelpPages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

bool WriteIfChanged(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) return true;
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kx9-helpgen SOURCE OUTPUT\n");
        return 2;
    }
    // The pictures' texts need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out + "/pict")) {
        std::fprintf(stderr, "kx9-helpgen: cannot make %s\n", argv[2]);
        return 1;
    }
    for (const auto& [file, text] : HelpFolderPages(argv[1])) {
        if (text.empty()) {
            std::fprintf(stderr, "kx9-helpgen: %s/%s is missing\n", argv[1], file.c_str());
            return 1;
        }
        if (!WriteIfChanged(out + "/" + QString::fromStdString(file),
                            QByteArray::fromStdString(text))) {
            std::fprintf(stderr, "kx9-helpgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    for (const SElemType* type : HelpElemTypes()) {
        const QString path = out + "/" + QString::fromStdString(ElemPictureFile(*type));
        const QImage image = ElemPicture(*type);
        if (!image.save(path + ".new", "PNG")) {
            std::fprintf(stderr, "kx9-helpgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        QFile fresh(path + ".new");
        fresh.open(QIODevice::ReadOnly);
        const bool ok = WriteIfChanged(path, fresh.readAll());
        fresh.close();
        QFile::remove(path + ".new");
        if (!ok) return 1;
    }
    return 0;
}
