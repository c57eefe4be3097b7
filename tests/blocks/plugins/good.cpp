// A plug-in with every function of the contract. Default symbol: inputs in data[0..2], outputs
// y1 to y3 in data[3..5], the first variable in data[6].

namespace {
int counts[4]; // init, main, pause, exit
double seen_at_init = -1;
double calls = 0; // shared by every block that loads this file
} // namespace

extern "C" {

int Init(double /*t*/, double* data) {
    counts[0]++;
    seen_at_init = data[3];
    data[4] = 7;
    return 0;
}

int Calc(double /*t*/, double* data) {
    counts[1]++;
    data[3] = 2 * data[0] + data[6];
    data[5] = ++calls;
    return 0;
}

void Pause() {
    counts[2]++;
}

void Exit() {
    counts[3]++;
}

// For the tests: a count, or the first output as Init saw it (which 4).
double Probe(int which) {
    return which < 4 ? counts[which] : seen_at_init;
}
}
