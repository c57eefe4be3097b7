// The engine linked whole without the element units: the link fails on any reference from the
// engine into a unit above it.
int main() {
    return 0;
}
