// kx9-make-examples FOLDER: draws every example document and saves it into FOLDER (the
// repository's examples/); exit code 0 when all were written.

#include "gui/common/Preferences.h"
#include "support/gui/ExampleDocs.h"

#include <QApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx9-make-examples FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    // A new file each time: no backup copies beside the examples.
    Preferences.DocBackup = false;
    int failed = 0;
    for (const kx9test::SExample& e : kx9test::Examples()) {
        const std::string file = std::string(argv[1]) + "/" + e.file;
        const std::unique_ptr<CGuiDoc> doc = e.make();
        if (!doc->SaveGuiDoc(file)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), doc->m_error.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
