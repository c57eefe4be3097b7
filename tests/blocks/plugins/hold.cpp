// A plug-in whose main function holds the run in a blocking read, as a block waiting for a
// device would: while the FIFO that KX9_TEST_HOLD names exists, every call opens it and reads it
// to its end. A test lets the run go by removing the FIFO and closing its writing end. Default
// symbol: the first input is passed to the first output.

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" {

int Hold(double /*t*/, double* data) {
    if (const char* path = std::getenv("KX9_TEST_HOLD")) {
        const int fd = ::open(path, O_RDONLY);
        if (fd >= 0) {
            char byte = 0;
            while (::read(fd, &byte, 1) > 0) {
            }
            ::close(fd);
        }
    }
    data[3] = data[0];
    return 0;
}
}
