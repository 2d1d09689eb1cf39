// Unpacks what a writer compressed with zlib: a PDF's image stream, a gzipped HTTP answer.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace testsupport {

enum class Packing { Zlib, Gzip };

// The unpacked bytes, or "<damaged stream>" when they do not unpack to their end.
inline std::string Inflate(std::string_view packed, Packing packing) {
    z_stream z{};
    if (inflateInit2(&z, packing == Packing::Gzip ? 15 + 16 : 15) != Z_OK) return "<no inflater>";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string("<damaged stream>");
}

}  // namespace testsupport
