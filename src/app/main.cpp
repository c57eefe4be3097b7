// The KX9 program.
#include "gui/shell/Application.h"
#include "platform/Prefault.h"

int main(int argc, char** argv) {
    // Comes before RunApplication, so the application starts with it done.
    kx9::UseLargeHeapPages();
    return RunApplication(argc, argv);
}
