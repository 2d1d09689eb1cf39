// overtravel-make-icons: writes the program's icon (resource 128) for the desktop, at the sizes
// an icon theme looks for and as one SVG, from the very pixels the caption bar shows.
//
//   overtravel-make-icons FOLDER
//
// writes FOLDER/hicolor/NxN/apps/overtravel-monitor.png for each size below and
// FOLDER/hicolor/scalable/apps/overtravel-monitor.svg. Exit codes: 0 done, 1 a file could not
// be written, 2 bad arguments.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/icon.h"
#include "resources/resources.h"

namespace {

constexpr const char* kName = "overtravel-monitor";
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Box filter: each new pixel is the area-weighted mean of the icon pixels it covers, counted in
// whole numbers (icon pixel x spans [x*n, x*n + n) and new pixel d spans [d*s, d*s + s) on a
// grid of s*n), so whole multiples come out as exact copies of the pixel art.
gdi::Surface Resample(const gdi::Surface& icon, int n) {
    const int s = icon.Width();  // the icon is square
    gdi::Surface out(n, n);
    for (int dy = 0; dy < n; ++dy) {
        for (int dx = 0; dx < n; ++dx) {
            int64_t sum[3] = {0, 0, 0};
            for (int sy = dy * s / n; sy < s && sy * n < (dy + 1) * s; ++sy) {
                const int64_t wy = std::min((sy + 1) * n, (dy + 1) * s) - std::max(sy * n, dy * s);
                for (int sx = dx * s / n; sx < s && sx * n < (dx + 1) * s; ++sx) {
                    const int64_t wx =
                        std::min((sx + 1) * n, (dx + 1) * s) - std::max(sx * n, dx * s);
                    const gdi::Color c = icon.Pixel(sx, sy);
                    sum[0] += wx * wy * c.r;
                    sum[1] += wx * wy * c.g;
                    sum[2] += wx * wy * c.b;
                }
            }
            const int64_t area = int64_t{s} * s;
            auto mean = [&](int64_t v) { return static_cast<uint8_t>((v + area / 2) / area); };
            out.SetPixel(dx, dy, gdi::Color{mean(sum[0]), mean(sum[1]), mean(sum[2])});
        }
    }
    return out;
}

// One rectangle per run of equal pixels in a row; the transparent key colour is left out.
std::string Svg(const gdi::Surface& icon) {
    const int w = icon.Width(), h = icon.Height();
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " +
                      std::to_string(w) + " " + std::to_string(h) +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            const gdi::Color c = icon.Pixel(x, y);
            int end = x + 1;
            while (end < w && icon.Pixel(end, y) == c) ++end;
            if (c != ui::kIconTransparent) {
                char rect[128];
                std::snprintf(rect, sizeof rect,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" "
                              "fill=\"#%02x%02x%02x\"/>\n",
                              x, y, end - x, c.r, c.g, c.b);
                svg += rect;
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

bool WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: overtravel-make-icons FOLDER\n", stderr);
        return 2;
    }
    RegisterResources();
    const HICON icon = LoadIcon(IDI_MAIN);
    if (icon == ui::DefaultIcon() || icon->pixels.Width() != icon->pixels.Height()) {
        std::fputs("overtravel-make-icons: icon 128 is missing or not square\n", stderr);
        return 1;
    }
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    std::error_code ec;
    for (int n : kSizes) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        const std::filesystem::path folder = theme / size / "apps";
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path file = folder / (std::string(kName) + ".png");
        if (!Resample(icon->pixels, n).WritePng(file.string())) {
            std::fprintf(stderr, "overtravel-make-icons: %s: cannot be written\n",
                         file.string().c_str());
            return 1;
        }
    }
    const std::filesystem::path folder = theme / "scalable" / "apps";
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path svg = folder / (std::string(kName) + ".svg");
    if (!WriteText(svg, Svg(icon->pixels))) {
        std::fprintf(stderr, "overtravel-make-icons: %s: cannot be written\n",
                     svg.string().c_str());
        return 1;
    }
    return 0;
}
