#include "formats/png_rows.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

namespace {

// Level 1 with the Up filter: on the default sheet (1264 x 4306, one
// thread) 43 ms and 273 KB, against 50 ms and 348 KB with Sub, 39 ms and
// 403 KB with no filter, and 70 ms or more with run-length matching only;
// the library's default level with every filter tried took 0.7 s.
constexpr int level = 1;
constexpr unsigned char filter_up = 2;
constexpr std::size_t band_bytes = 1 << 21;  // samples per band, about
constexpr unsigned max_threads = 4;

struct band {
    int first, end;  // rows
    std::vector<unsigned char> bytes;
    uLong adler;
    std::size_t length;  // filtered bytes in
    std::string problem;
};

void up_filter(const unsigned char* __restrict row, const unsigned char* __restrict above,
               unsigned char* __restrict out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(row[i] - above[i]);
}

// Feeds in to the stream, growing out as needed.
bool feed(z_stream& z, unsigned char* in, std::size_t size, int flush, std::vector<unsigned char>& out,
          std::size_t& used) {
    z.next_in = in;
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
        if (out.size() - used < 4096) out.resize(std::max<std::size_t>(out.size() * 2, 65536));
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(out.size() - used);
        const int result = deflate(&z, flush);
        used = out.size() - z.avail_out;
        if (result == Z_STREAM_ERROR) return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return true;
    }
}

// One deflate state a thread, reset for each band: setting one up costs
// more than deflating a small frame of the preview page.
struct deflater {
    z_stream z{};
    bool ready = false;
    ~deflater() {
        if (ready) deflateEnd(&z);
    }
};

z_stream* band_stream() {
    thread_local deflater d;
    if (d.ready) return deflateReset(&d.z) == Z_OK ? &d.z : nullptr;
    if (deflateInit2(&d.z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
    d.ready = true;
    return &d.z;
}

// Deflates one band as raw deflate data: ended by a sync flush (byte
// aligned, not final) or, for the last band, by the final block.
void deflate_band(band& b, std::size_t row_bytes, const std::function<void(int, unsigned char*)>& pack, bool last) {
    std::vector<unsigned char> above(row_bytes, 0);
    std::vector<unsigned char> row(row_bytes);
    std::vector<unsigned char> filtered(row_bytes + 1);
    if (b.first > 0) pack(b.first - 1, above.data());
    z_stream* z = band_stream();
    if (!z) {
        b.problem = "cannot start zlib";
        return;
    }
    std::size_t used = 0;
    b.adler = adler32(0, nullptr, 0);
    b.length = 0;
    bool fed = true;
    for (int y = b.first; fed && y < b.end; ++y) {
        pack(y, row.data());
        filtered[0] = filter_up;
        up_filter(row.data(), above.data(), filtered.data() + 1, row_bytes);
        b.adler = adler32(b.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        b.length += filtered.size();
        const int flush = y + 1 < b.end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        fed = feed(*z, filtered.data(), filtered.size(), flush, b.bytes, used);
        row.swap(above);
    }
    if (!fed) b.problem = "zlib failed";
    b.bytes.resize(used);
}

void deflate_bands(std::vector<band>& bands, std::size_t row_bytes,
                   const std::function<void(int, unsigned char*)>& pack, std::atomic<std::size_t>& next) {
    for (std::size_t i = next++; i < bands.size(); i = next++) {
        try {
            deflate_band(bands[i], row_bytes, pack, i + 1 == bands.size());
        } catch (const std::bad_alloc&) {
            bands[i].problem = "out of memory";
        }
    }
}

void put_big_endian(std::vector<unsigned char>& out, uLong value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

deflated_rows deflate_png_rows(int height, std::size_t row_bytes, const std::function<void(int, unsigned char*)>& pack,
                               bool threads) {
    if (height < 1 || row_bytes < 1 || row_bytes + 1 > 0xffffffffu) return {{}, "bad image size"};
    const int band_rows = static_cast<int>(std::clamp<std::size_t>(band_bytes / row_bytes, 1, height));
    std::vector<band> bands;
    for (int first = 0; first < height; first += std::min(band_rows, height - first))
        bands.push_back({first, first + std::min(band_rows, height - first), {}, 0, 0, {}});
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> helpers;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = threads ? std::min<std::size_t>({bands.size(), cores, max_threads}) : 1;
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(deflate_bands, std::ref(bands), row_bytes, std::cref(pack), std::ref(next));
        } catch (const std::exception&) {
            break;  // fewer threads then; this one does the rest
        }
    }
    deflate_bands(bands, row_bytes, pack, next);
    for (std::thread& t : helpers) t.join();

    std::size_t total = 6;
    for (const band& b : bands) {
        if (!b.problem.empty()) return {{}, b.problem};
        total += b.bytes.size();
    }
    deflated_rows rows;
    std::vector<unsigned char>& stream = rows.stream;
    stream.reserve(total);
    stream.push_back(0x78);  // deflate, 32 KiB window
    stream.push_back(0x01);  // fastest; header check bits
    uLong adler = adler32(0, nullptr, 0);
    for (const band& b : bands) {
        stream.insert(stream.end(), b.bytes.begin(), b.bytes.end());
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
    }
    put_big_endian(stream, adler);
    return rows;
}
