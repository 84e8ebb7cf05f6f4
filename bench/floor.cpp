// The I/O floor of a run: rewrites a run's output files, the same bytes in
// the same order, and does nothing else.
//
//   bench-floor pack OUTDIR PACK   reads OUTDIR/cursors.gaf.txt and the frame
//                                  files the run writes into one pack file
//   bench-floor write PACK         the in-place floor: writes them all into
//                                  the current folder in place
//   bench-floor staged PACK        the staged floor: writes them all into a
//                                  staging folder, then renames them into the
//                                  current folder
//   bench-floor staged-early PACK  the staged floor written through the
//                                  run's own file calls, which start each
//                                  file's write-back on a background thread
//                                  before the renames
//   bench-floor moves PACK N       N times the staged floor with early
//                                  write-back, timing only its renames: the
//                                  window of a run's final moves
//   bench-floor look PACK          the floor of a rerun on unchanged sources:
//                                  reads the record of the last commit and
//                                  every file of images/, and looks at each
//                                  output with one lstat
//   bench-floor changed PACK PREFIX...  that look, then the staged floor of
//                                  only the pack's files whose names start
//                                  with a PREFIX (cursors.gaf.txt for the
//                                  description): the floor of a rerun that
//                                  rewrites those
//
// In place, the description is opened first and written line by line,
// flushed after each line, and each frame file is created and written whole
// just before its frame block, as runs did before their output was staged.
// Staged, each file is created and written whole (the description last, in
// one piece) with plain system calls, then all are renamed into place in the
// same order and the staging folder is removed, as a run commits. The images
// of the static cursors are not written by a run, so they are not packed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace {

const char magic[8] = {'C', 'U', 'R', 'S', 'P', 'A', 'C', 'K'};

const std::set<std::string> static_images = {
    "cursorgrn0.tga",    "cursorselect0.tga", "cursorselect1.tga", "cursorred0.tga",
    "cursornormal0.tga", "cursortoofar0.tga", "cursortoofar1.tga", "pathicon0.tga"};

int usage() {
    std::cerr << "usage: bench-floor pack OUTDIR PACK | bench-floor write PACK | bench-floor staged PACK\n"
                 "       bench-floor staged-early PACK | bench-floor moves PACK N | bench-floor look PACK\n"
                 "       bench-floor changed PACK PREFIX...\n";
    return 2;
}

// One read of the whole file.
bool read_whole(const std::string& path, std::string& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        data.resize(static_cast<std::size_t>(size));
        ok = std::fread(&data[0], 1, data.size(), f) == data.size();
    }
    std::fclose(f);
    return ok;
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

std::uint32_t get_u32(const char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

// The file a frame block starting at line i names, or "" when none.
std::string frame_file(const std::vector<std::string>& lines, std::size_t i) {
    const std::string key = "        filename=";
    for (std::size_t j = i + 1; j < lines.size() && lines[j] != "    }"; ++j)
        if (lines[j].rfind(key, 0) == 0) return lines[j].substr(key.size(), lines[j].size() - key.size() - 1);
    return "";
}

// Pack layout: magic, file count, line count, then records in write order:
// 'L' length text (a description line without its end), or 'F' name length
// name data length data (a frame file).
int pack(const std::string& dir, const std::string& pack_path) {
    std::string text;
    if (!read_whole(dir + "/cursors.gaf.txt", text)) {
        std::cerr << "bench-floor: cannot read " << dir << "/cursors.gaf.txt\n";
        return 1;
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            std::cerr << "bench-floor: the description does not end with a line end\n";
            return 1;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::string records;
    std::uint32_t files = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("    [frame", 0) == 0) {
            const std::string name = frame_file(lines, i);
            if (!name.empty() && !static_images.count(name)) {
                std::string data;
                if (!read_whole(dir + "/" + name, data)) {
                    std::cerr << "bench-floor: cannot read " << dir << "/" << name << "\n";
                    return 1;
                }
                records.push_back('F');
                put_u32(records, static_cast<std::uint32_t>(name.size()));
                records += name;
                put_u32(records, static_cast<std::uint32_t>(data.size()));
                records += data;
                ++files;
            }
        }
        records.push_back('L');
        put_u32(records, static_cast<std::uint32_t>(lines[i].size()));
        records += lines[i];
    }
    std::string out(magic, sizeof magic);
    put_u32(out, files);
    put_u32(out, static_cast<std::uint32_t>(lines.size()));
    out += records;
    std::ofstream o(pack_path, std::ios::binary);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    o.close();
    if (!o) {
        std::cerr << "bench-floor: cannot write " << pack_path << "\n";
        return 1;
    }
    std::cout << pack_path << ": " << files << " frame files, " << lines.size() << " description lines\n";
    return 0;
}

// The pack mapped into memory, so that reading it costs the floor as little
// as possible.
struct pack_view {
    const char* data = nullptr;
    std::size_t size = 0;
};

bool load_pack(const std::string& path, pack_view& pack) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size >= 16) {
        void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            pack.data = static_cast<const char*>(p);
            pack.size = static_cast<std::size_t>(st.st_size);
        }
    }
    if (fd >= 0) close(fd);
    if (!pack.data || std::memcmp(pack.data, magic, sizeof magic) != 0) {
        std::cerr << "bench-floor: " << path << " is not a pack\n";
        return false;
    }
    return true;
}

bool write_frame_file(const std::string& name, const char* data, std::size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// One record of a pack: a description line (no name) or a frame file.
struct pack_record {
    std::string name;
    const char* data;
    std::size_t size;
};

// The record at at, which moves past it. Records are trusted: the pack was
// written by pack() above.
pack_record next_record(const pack_view& pack, std::size_t& at) {
    const char kind = pack.data[at++];
    const std::uint32_t length = get_u32(pack.data + at);
    at += 4;
    if (kind == 'L') {
        at += length;
        return {"", pack.data + at - length, length};
    }
    std::string name(pack.data + at, length);
    at += length;
    const std::uint32_t size = get_u32(pack.data + at);
    at += 4 + size;
    return {std::move(name), pack.data + at - size, size};
}

int write(const std::string& pack_path) {
    pack_view pack;
    if (!load_pack(pack_path, pack)) return 1;
    std::ofstream file("cursors.gaf.txt", std::ios::out);
    if (!file.is_open()) return 1;
    for (std::size_t at = 16; at < pack.size;) {
        const pack_record record = next_record(pack, at);
        if (record.name.empty()) {
            file.write(record.data, static_cast<std::streamsize>(record.size)) << std::endl;
        } else if (!write_frame_file(record.name, record.data, record.size)) {
            std::cerr << "bench-floor: cannot write " << record.name << "\n";
            return 1;
        }
    }
    file.close();
    return file.fail() ? 1 : 0;
}

const char* const staging = ".floor-staging";

bool write_plain(const std::string& path, const char* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return close(fd) == 0 && ok;
}

bool write_early(const std::string& path, const char* data, std::size_t size) {
    return write_whole_file(path, data, size).problem.empty();
}

bool all_closed() {
    return !failed(close_written_files());
}

// Writes every file of the pack whole into the staging folder; the names in
// the order written, the description last.
bool stage_all(const pack_view& pack, std::vector<std::string>& names,
               bool (*write_file)(const std::string&, const char*, std::size_t) = write_plain) {
    if (mkdir(staging, 0777) != 0) return false;
    std::string description;
    for (std::size_t at = 16; at < pack.size;) {
        const pack_record record = next_record(pack, at);
        if (record.name.empty()) {
            description.append(record.data, record.size).push_back('\n');
            continue;
        }
        if (!write_file(std::string(staging) + "/" + record.name, record.data, record.size)) return false;
        names.push_back(record.name);
    }
    names.push_back("cursors.gaf.txt");
    return write_file(std::string(staging) + "/" + names.back(), description.data(), description.size());
}

bool move_all(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (rename((std::string(staging) + "/" + name).c_str(), name.c_str()) != 0) return false;
    return rmdir(staging) == 0;
}

int write_staged(const std::string& pack_path, bool early) {
    pack_view pack;
    if (!load_pack(pack_path, pack)) return 1;
    std::vector<std::string> names;
    const bool staged = early ? stage_all(pack, names, write_early) && all_closed() : stage_all(pack, names);
    if (staged && move_all(names)) return 0;
    std::perror("bench-floor");
    return 1;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int time_moves(const std::string& pack_path, int rounds) {
    pack_view pack;
    if (!load_pack(pack_path, pack) || rounds < 1) return 1;
    std::vector<double> windows;
    std::size_t files = 0;
    for (int r = -1; r < rounds; ++r) {
        std::vector<std::string> names;
        if (!stage_all(pack, names, write_early) || !all_closed()) break;
        const auto start = std::chrono::steady_clock::now();
        if (!move_all(names)) break;
        if (r >= 0) windows.push_back(ms_since(start));
        files = names.size();
    }
    if (windows.size() != static_cast<std::size_t>(rounds)) {
        std::perror("bench-floor");
        return 1;
    }
    std::sort(windows.begin(), windows.end());
    std::printf("%zu files moved, %d times: median %.2f ms (%.1f us a file), fastest %.2f ms, slowest %.2f ms\n",
                files, rounds, windows[windows.size() / 2], 1e3 * windows[windows.size() / 2] / files, windows.front(),
                windows.back());
    return 0;
}

// The look of a rerun: the record, the sources, an lstat of every output.
bool look(const pack_view& pack) {
    std::string data;
    read_whole(".cursors-last-commit", data);
    DIR* images = opendir("images");
    if (!images) return false;
    for (dirent* e = readdir(images); e; e = readdir(images))
        if (e->d_name[0] != '.' && !read_whole(std::string("images/") + e->d_name, data)) return false;
    closedir(images);
    struct stat st {};
    for (std::size_t at = 16; at < pack.size;) {
        const pack_record record = next_record(pack, at);
        if (!record.name.empty() && lstat(record.name.c_str(), &st) != 0) return false;
    }
    return lstat("cursors.gaf.txt", &st) == 0;
}

bool starts_with_one_of(const std::string& name, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

int look_and_write(const std::string& pack_path, const std::vector<std::string>& prefixes) {
    pack_view pack;
    if (!load_pack(pack_path, pack) || !look(pack)) return 1;
    if (prefixes.empty()) return 0;
    if (mkdir(staging, 0777) != 0) return 1;
    std::vector<std::string> names;
    std::string description;
    bool ok = true;
    for (std::size_t at = 16; at < pack.size && ok;) {
        const pack_record record = next_record(pack, at);
        if (record.name.empty()) {
            description.append(record.data, record.size).push_back('\n');
        } else if (starts_with_one_of(record.name, prefixes)) {
            ok = write_plain(std::string(staging) + "/" + record.name, record.data, record.size);
            names.push_back(record.name);
        }
    }
    if (ok && starts_with_one_of("cursors.gaf.txt", prefixes)) {
        names.push_back("cursors.gaf.txt");
        ok = write_plain(std::string(staging) + "/" + names.back(), description.data(), description.size());
    }
    if (ok && move_all(names)) return 0;
    std::perror("bench-floor");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "pack" && argc == 4) return pack(argv[2], argv[3]);
    if (mode == "write" && argc == 3) return write(argv[2]);
    if (mode == "staged" && argc == 3) return write_staged(argv[2], false);
    if (mode == "staged-early" && argc == 3) return write_staged(argv[2], true);
    if (mode == "moves" && argc == 4) return time_moves(argv[2], std::atoi(argv[3]));
    if (mode == "look" && argc == 3) return look_and_write(argv[2], {});
    if (mode == "changed" && argc > 3) return look_and_write(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    return usage();
}
