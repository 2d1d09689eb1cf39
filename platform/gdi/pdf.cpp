// PDF output: one page that draws the surface as one Flate-compressed RGB image. A printed page
// is mostly blank and compresses to little, so the file is put together in memory and written
// at once; the pixels go through zlib a row at a time, never as a second whole copy.
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi.h"

namespace gdi {
namespace {

// Appends the surface's pixels as 8-bit R, G, B rows, top row first, deflated.
bool DeflateRgb(const Surface& s, std::string& out) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    std::vector<unsigned char> row(static_cast<size_t>(s.Width()) * 3);
    std::vector<unsigned char> chunk(size_t{1} << 16);
    bool ok = true;
    for (int y = 0; y < s.Height() && ok; ++y) {
        const uint32_t* pixels = s.Row(y);
        for (int x = 0; x < s.Width(); ++x) {
            const Color c = Surface::Unpack(pixels[x]);
            row[3 * static_cast<size_t>(x)] = c.r;
            row[3 * static_cast<size_t>(x) + 1] = c.g;
            row[3 * static_cast<size_t>(x) + 2] = c.b;
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == s.Height() ? Z_FINISH : Z_NO_FLUSH;
        // zlib's own pattern: call again while it fills the whole chunk.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return ok;
}

// A text string of the document information: literal when it is printable ASCII, otherwise
// UTF-16BE in hex with its byte order mark, as PDF readers expect.
std::string PdfText(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && c >= 0x20 && c < 0x7f;
    std::string out;
    if (ascii) {
        out = "(";
        for (const char c : text) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out + ")";
    }
    out = "<FEFF";
    char hex[8];
    const auto unit = [&](unsigned u) {
        std::snprintf(hex, sizeof hex, "%04X", u & 0xFFFF);
        out += hex;
    };
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = fonts::NextCodePoint(text, i);
        if (cp < 0x10000) {
            unit(static_cast<unsigned>(cp));
        } else {
            unit(0xD800 + ((static_cast<unsigned>(cp) - 0x10000) >> 10));
            unit(0xDC00 + ((static_cast<unsigned>(cp) - 0x10000) & 0x3FF));
        }
    }
    return out + ">";
}

// The objects of a file in order, with the offsets the cross-reference table lists.
class PdfFile {
public:
    PdfFile() { bytes_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }

    void Object(const std::string& body) {
        offsets_.push_back(bytes_.size());
        bytes_ += std::to_string(offsets_.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    void Stream(const std::string& dictionary, const std::string& data) {
        Object("<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
               data + "\nendstream");
    }
    // The table, the trailer and the end. Object 1 is the catalog; `info` is 0 when absent.
    const std::string& Finish(size_t info) {
        const size_t xref = bytes_.size();
        bytes_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        char entry[32];
        for (const size_t offset : offsets_) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            bytes_ += entry;
        }
        bytes_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R";
        if (info != 0) bytes_ += " /Info " + std::to_string(info) + " 0 R";
        bytes_ += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return bytes_;
    }

private:
    std::string bytes_;
    std::vector<size_t> offsets_;
};

}  // namespace

bool Surface::WritePdf(const std::string& path, Size pagePoints, std::string_view title) const {
    if (width_ <= 0 || height_ <= 0 || pagePoints.cx <= 0 || pagePoints.cy <= 0) return false;
    std::string image;
    if (!DeflateRgb(*this, image)) return false;
    const std::string w = std::to_string(pagePoints.cx), h = std::to_string(pagePoints.cy);

    PdfFile pdf;
    pdf.Object("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
               "] /Resources << /XObject << /Page 4 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width_) + " /Height " +
                   std::to_string(height_) +
                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
               image);
    // The image space is the unit square; the matrix stretches it over the page.
    pdf.Stream("", "q " + w + " 0 0 " + h + " 0 0 cm /Page Do Q");
    size_t info = 0;
    if (!title.empty()) {
        pdf.Object("<< /Title " + PdfText(title) + " >>");
        info = 6;
    }
    const std::string& bytes = pdf.Finish(info);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace gdi
