// A plug-in that exports its function only with a leading underscore.

extern "C" int _Calc(double, double* data) {
    data[3] = 11;
    return 0;
}
