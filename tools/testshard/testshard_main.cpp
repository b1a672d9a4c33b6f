// testshard: a loopback login and game server for the tests and the demo.
#include <cstdio>

int main() {
    // FIXME: the server side of the wire arrives with the network work.
    std::fprintf(stderr, "testshard: not built yet\n");
    return 1;
}
