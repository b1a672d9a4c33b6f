// mkdata <folder>: writes a complete synthetic install into <folder>.
#include <cstdio>

#include "mkdata/mkdata_writers.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata <install-folder>\n");
        return 2;
    }
    return mkdata::WriteInstall(argv[1]) ? 0 : 1;
}
