// Micro-benchmarks of the hot pieces of a run, on the default sprites:
//   bench-micro [benchmark flags] SPRITES_DIR
// SPRITES_DIR holds images/ (as written by cursors-starter). The benchmarks run
// in a fresh folder under the system's temporary folder, with a link to those
// images; save_image stages its frames into that folder's staging folder.

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "generator/animations/animations.h"
#include "generator/context.h"
#include "generator/frame_pipeline.h"
#include "generator/image_ops.h"
#include "generator/output_writer.h"
#include "generator/run.h"
#include "formats/tga_writer.h"

namespace {

std::string out_dir;

void destroy_sources() {
    BITMAP* context::*const images[] = {
        &context::square,    &context::circle,    &context::blue,      &context::red,
        &context::yellow,    &context::ball6,     &context::ball4,     &context::bigblue,
        &context::broken0,   &context::broken1,   &context::bomb_y,    &context::bomb_r,
        &context::hourglass, &context::hourglass_rev, &context::attack_y0, &context::attack_r0,
        &context::attack_y1, &context::attack_r1, &context::attack_y2, &context::attack_r2,
        &context::attack_y3, &context::attack_r3, &context::move_arrow, &context::move_arrow2};
    for (BITMAP* context::*image : images) {
        if (ctx.*image) destroy_bitmap(ctx.*image);
        ctx.*image = nullptr;
    }
}

const cursor_entry& entry_named(const std::string& name) {
    for (const cursor_entry& entry : entry_sequence())
        if (name == entry.name) return entry;
    std::abort();
}

// A typical frame: the load cursor half-way through its hop.
void bm_save_image(benchmark::State& state) {
    const cursor_entry& entry = entry_named("cursorload");
    start_frame(ctx.*entry.base);
    entry.draw(5);
    const std::string path = "cursorload5.tga";
    for (auto _ : state) {
        int x = ctx.buf->w / 2, y = ctx.buf->h / 2;
        save_image(ctx.buf, path, x, y);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(bm_save_image);

void bm_save_image_empty_canvas(benchmark::State& state) {
    start_frame(nullptr);
    const std::string path = "empty.tga";
    for (auto _ : state) {
        int x = ctx.buf->w / 2, y = ctx.buf->h / 2;
        save_image(ctx.buf, path, x, y);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(bm_save_image_empty_canvas);

// The cropped typical frame as a bitmap of its own, and its file's bytes.
BITMAP* typical_frame(std::vector<char>& bytes) {
    const cursor_entry& entry = entry_named("cursorload");
    start_frame(ctx.*entry.base);
    entry.draw(5);
    const std::string path = std::string(staging_folder) + "/typical.tga";
    int x = 0, y = 0;
    save_image(ctx.buf, "typical.tga", x, y);
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return load_bitmap(path.c_str(), nullptr);
}

// The library's TGA writer alone, into a packfile that drops the bytes: what
// save_bitmap costs beyond the I/O.
int drop_close(void*) { return 0; }
int drop_getc(void*) { return EOF; }
int drop_ungetc(int, void*) { return EOF; }
long drop_fread(void*, long, void*) { return 0; }
int drop_putc(int c, void*) { return c; }
long drop_fwrite(const void*, long n, void*) { return n; }
int drop_fseek(void*, int) { return -1; }
int drop_feof(void*) { return 0; }
int drop_ferror(void*) { return 0; }
const PACKFILE_VTABLE drop_vtable = {drop_close, drop_getc,  drop_ungetc, drop_fread, drop_putc,
                                     drop_fwrite, drop_fseek, drop_feof,   drop_ferror};

void bm_tga_writer_without_io(benchmark::State& state) {
    std::vector<char> bytes;
    BITMAP* frame = typical_frame(bytes);
    for (auto _ : state) {
        PACKFILE* f = pack_fopen_vtable(&drop_vtable, nullptr);
        save_tga_pf(f, frame, nullptr);
        pack_fclose(f);
    }
    state.SetLabel(std::to_string(frame->w) + " x " + std::to_string(frame->h));
    destroy_bitmap(frame);
}
BENCHMARK(bm_tga_writer_without_io);

// The project's own encoder of the same frame, from the canvas rows.
void bm_encode_tga(benchmark::State& state) {
    std::vector<char> bytes;
    BITMAP* frame = typical_frame(bytes);
    std::vector<unsigned char> out;
    for (auto _ : state) {
        out.clear();
        encode_tga(frame, 0, 0, frame->w, frame->h, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::to_string(frame->w) + " x " + std::to_string(frame->h));
    destroy_bitmap(frame);
}
BENCHMARK(bm_encode_tga);

void bm_save_bitmap(benchmark::State& state) {
    std::vector<char> bytes;
    BITMAP* frame = typical_frame(bytes);
    const std::string path = out_dir + "/save_bitmap.tga";
    for (auto _ : state) save_bitmap(path.c_str(), frame, nullptr);
    destroy_bitmap(frame);
}
BENCHMARK(bm_save_bitmap);

// The same file written as the floor writes it.
void bm_fwrite_same_bytes(benchmark::State& state) {
    std::vector<char> bytes;
    destroy_bitmap(typical_frame(bytes));
    const std::string path = out_dir + "/fwrite.tga";
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(bm_fwrite_same_bytes);

void bm_start_frame(benchmark::State& state) {
    for (auto _ : state) start_frame(ctx.square);
}
BENCHMARK(bm_start_frame);

void bm_alpha_blit(benchmark::State& state, void (*blit_fn)(BITMAP*, BITMAP*, int, int), BITMAP* context::*sprite) {
    for (auto _ : state) blit_fn(ctx.buf, ctx.*sprite, 50, 50);
}
BENCHMARK_CAPTURE(bm_alpha_blit, draw_alpha_sprite/move_arrow, draw_alpha_sprite, &context::move_arrow);
BENCHMARK_CAPTURE(bm_alpha_blit, draw_alpha_sprite_h_flip/move_arrow2, draw_alpha_sprite_h_flip, &context::move_arrow2);
BENCHMARK_CAPTURE(bm_alpha_blit, draw_alpha_sprite_v_flip/move_arrow, draw_alpha_sprite_v_flip, &context::move_arrow);
BENCHMARK_CAPTURE(bm_alpha_blit, draw_alpha_sprite/bigblue, draw_alpha_sprite, &context::bigblue);

template <BITMAP* (*transform)(BITMAP*)>
void bm_transform(benchmark::State& state) {
    for (auto _ : state) destroy_bitmap(transform(ctx.hourglass));
}
BENCHMARK(bm_transform<symetry>)->Name("bm_symetry/hourglass");
BENCHMARK(bm_transform<symetry_c>)->Name("bm_symetry_c/hourglass");

void bm_load_source_images(benchmark::State& state) {
    for (auto _ : state) {
        destroy_sources();
        load_source_images();
    }
}
BENCHMARK(bm_load_source_images);

// One frame of a cursor, drawn on a fresh canvas; successive iterations go
// through all its frames.
void bm_frame(benchmark::State& state, const cursor_entry* entry) {
    const int frames = frame_count(*entry);
    int i = 0;
    for (auto _ : state) {
        start_frame(entry->base ? ctx.*entry->base : nullptr);
        entry->draw(i);
        i = (i + 1) % frames;
    }
}

void register_frames() {
    for (const cursor_entry& entry : entry_sequence())
        if (entry.draw) benchmark::RegisterBenchmark((std::string("bm_frame/") + entry.name).c_str(), bm_frame, &entry);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: bench-micro [benchmark flags] SPRITES_DIR\n";
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
    set_color_depth(32);
    char tmpl[] = "/tmp/bench-micro-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    out_dir = tmpl;
    const std::string images = std::string(argv[1]) + "/images";
    char* real = realpath(images.c_str(), nullptr);
    if (!real || symlink(real, (out_dir + "/images").c_str()) != 0 || chdir(out_dir.c_str()) != 0) {
        std::perror(images.c_str());
        return 1;
    }
    std::free(real);
    open_staging();
    load_source_images();
    ctx.buf = create_bitmap(128, 128);
    register_frames();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::system(("rm -rf '" + out_dir + "'").c_str());
    return 0;
}
END_OF_MAIN()
