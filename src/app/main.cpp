// The KX9 program.
#include "gui/shell/Application.h"

int main(int argc, char** argv) {
    return RunApplication(argc, argv);
}
