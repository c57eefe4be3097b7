// A plug-in whose functions break the contract in the ways the block reports. Default symbol
// without variables: the data has 6 values, the guard slots start at data[6].

#include <stdexcept>

extern "C" {

int Fail3(double, double*) {
    return 3;
}

int InitFails(double, double*) {
    return 7;
}

int Overrun(double, double* data) {
    data[6] = 1;
    return 0;
}

int Below(double, double* data) {
    data[5] = 1;
    return 0;
}

int Throws(double, double*) {
    throw std::runtime_error("bad input");
}

int ThrowsOther(double, double*) {
    throw 42;
}
}
