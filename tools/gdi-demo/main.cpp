// overtravel-gdi-demo OUT.png: draws the graphics layer's demo picture and writes it as a PNG.
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "tools/gdi-demo/compose.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: overtravel-gdi-demo OUT.png\n");
        return 2;
    }
    gdi::Surface surface(gdidemo::kWidth, gdidemo::kHeight);
    gdi::DC dc(surface);
    gdidemo::Compose(dc);
    if (!surface.WritePng(argv[1])) {
        std::fprintf(stderr, "overtravel-gdi-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
