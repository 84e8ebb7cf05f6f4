// Micro-benchmarks of the hot pieces of a run, on the default sprites:
//   bench-micro [benchmark flags] SPRITES_DIR
// SPRITES_DIR holds images/ (as written by cursors-starter). The benchmarks run
// in a fresh folder under the system's temporary folder, with a link to those
// images; output_frame stages its frames into that folder's staging folder.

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

#include "formats/cursor_set.h"
#include "formats/description.h"
#include "formats/tga_writer.h"
#include "generator/animations/animations.h"
#include "generator/frame_pipeline.h"
#include "generator/image_ops.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "generator/source_image.h"

namespace {

// What the benchmarks work with: a run's canvas, sources and output.
struct bench_run {
    // The temporary folder main creates, also the working folder while the benchmarks run; main
    // deletes it at the end.
    std::string out_dir;
    // One canvas shared by all the benchmarks, so each that depends on its content draws it anew
    // before timing.
    BITMAP* canvas = nullptr;
    // bm_load_source_images frees and reloads these bitmaps, so a pointer taken from here is good
    // only until that benchmark runs.
    source_images sources;
    run_notices notes;
    frame_buffers buffers;
    staging files;
};

// Returns a reference into the set itself, not a copy. An unknown name ends the process, since
// there is no cursor to refer to.
const set_cursor& cursor_named(const std::string& name) {
    for (const set_cursor& cursor : cursor_set())
        if (name == cursor.name) return cursor;
    std::abort();
}

// Starts from the cursor's base image each time, so the result depends on cursor and i, not on
// what was drawn before.
void draw_frame(bench_run& run, const set_cursor& cursor, int i) {
    start_frame(run.canvas, base_image(run.sources, cursor.base));
    drawing_function_of(cursor.rule)(run.canvas, run.sources, i);
}

// A typical frame: the load cursor half-way through its hop.
// Crops, encodes and stages the canvas as the frame NAME0.tga.
void output_one_frame(bench_run& run, const std::string& name) {
    gaf_gadget cursor{1, name, {}};
    output_frame(run.canvas, name, 0, cursor, run.notes, run.buffers, run.files);
    benchmark::DoNotOptimize(cursor.frames.data());
}

void bm_save_image(benchmark::State& state, bench_run& run) {
    draw_frame(run, cursor_named("cursorload"), 5);
    for (auto _ : state) output_one_frame(run, "cursorload");
}

void bm_save_image_empty_canvas(benchmark::State& state, bench_run& run) {
    start_frame(run.canvas, nullptr);
    for (auto _ : state) output_one_frame(run, "empty");
}

// The cropped typical frame as a bitmap of its own, and its file's bytes.
BITMAP* typical_frame(bench_run& run, std::vector<char>& bytes) {
    draw_frame(run, cursor_named("cursorload"), 5);
    const std::string path = std::string(staging_folder) + "/typical0.tga";
    output_one_frame(run, "typical");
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
// Returning the character reports success, as drop_fwrite does by returning n, so the writer goes
// through the whole frame instead of stopping at an error.
int drop_putc(int c, void*) { return c; }
long drop_fwrite(const void*, long n, void*) { return n; }
int drop_fseek(void*, int) { return -1; }
int drop_feof(void*) { return 0; }
int drop_ferror(void*) { return 0; }
// The entries are matched by position, so they must stay in the order of the fields of Allegro's
// PACKFILE_VTABLE.
const PACKFILE_VTABLE drop_vtable = {drop_close, drop_getc,  drop_ungetc, drop_fread, drop_putc,
                                     drop_fwrite, drop_fseek, drop_feof,   drop_ferror};

void bm_tga_writer_without_io(benchmark::State& state, bench_run& run) {
    std::vector<char> bytes;
    BITMAP* frame = typical_frame(run, bytes);
    for (auto _ : state) {
        // The vtable needs no state, hence the null user data. Opening and closing the packfile
        // are part of the time.
        PACKFILE* f = pack_fopen_vtable(&drop_vtable, nullptr);
        save_tga_pf(f, frame, nullptr);
        pack_fclose(f);
    }
    state.SetLabel(std::to_string(frame->w) + " x " + std::to_string(frame->h));
    destroy_bitmap(frame);
}

// The project's own encoder of the same frame, from the canvas rows.
void bm_encode_tga(benchmark::State& state, bench_run& run) {
    std::vector<char> bytes;
    BITMAP* frame = typical_frame(run, bytes);
    std::vector<unsigned char> out;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so passes after the first need not pay for growing
        // it again.
        out.clear();
        encode_tga(frame, 0, 0, frame->w, frame->h, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::to_string(frame->w) + " x " + std::to_string(frame->h));
    destroy_bitmap(frame);
}

// Encoding and file I/O together: set against bm_tga_writer_without_io, which encodes the same
// frame, it shows what the file costs.
void bm_save_bitmap(benchmark::State& state, bench_run& run) {
    std::vector<char> bytes;
    BITMAP* frame = typical_frame(run, bytes);
    const std::string path = run.out_dir + "/save_bitmap.tga";
    for (auto _ : state) save_bitmap(path.c_str(), frame, nullptr);
    destroy_bitmap(frame);
}

// The same file written as the floor writes it.
void bm_fwrite_same_bytes(benchmark::State& state, bench_run& run) {
    std::vector<char> bytes;
    // Only the bytes are needed here, so the bitmap is freed at once.
    destroy_bitmap(typical_frame(run, bytes));
    const std::string path = run.out_dir + "/fwrite.tga";
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void bm_start_frame(benchmark::State& state, bench_run& run) {
    for (auto _ : state) start_frame(run.canvas, run.sources.image[source_square]);
}

// Freeing the old images is timed along with loading the new ones; a loaded set is left behind
// after the last pass.
void bm_load_source_images(benchmark::State& state, bench_run& run) {
    for (auto _ : state) {
        destroy_source_images(run.sources);
        load_source_images(run.sources, run.notes);
    }
}

// One frame of a cursor, drawn on a fresh canvas; successive iterations go
// through all its frames.
void bm_frame(benchmark::State& state, bench_run& run, const set_cursor& cursor) {
    const int frames = frame_count(cursor, run.sources.image[source_blue]->h);
    int i = 0;
    for (auto _ : state) {
        draw_frame(run, cursor, i);
        // Wraps to the first frame after the last: with 3 frames i goes 0, 1, 2, 0. The reported
        // time is thus a mean over the frames.
        i = (i + 1) % frames;
    }
}

// Call it once the sources are loaded, because the blit table copies bitmap pointers. The lambdas
// keep a reference to run, which must outlive the benchmark runs.
void register_benchmarks(bench_run& run) {
    using function = void (*)(benchmark::State&, bench_run&);
    const std::pair<const char*, function> plain[] = {
        {"bm_save_image", bm_save_image},
        {"bm_save_image_empty_canvas", bm_save_image_empty_canvas},
        {"bm_tga_writer_without_io", bm_tga_writer_without_io},
        {"bm_encode_tga", bm_encode_tga},
        {"bm_save_bitmap", bm_save_bitmap},
        {"bm_fwrite_same_bytes", bm_fwrite_same_bytes},
        {"bm_start_frame", bm_start_frame},
    };
    // bench is captured by value because the table is gone by the time the benchmarks run.
    for (const auto& [name, bench] : plain)
        benchmark::RegisterBenchmark(name, [&run, bench](benchmark::State& state) { bench(state, run); });
    using blit_function = void (*)(BITMAP*, BITMAP*, int, int);
    const std::pair<const char*, std::pair<blit_function, BITMAP*>> blits[] = {
        {"bm_alpha_blit/draw_alpha_sprite/move_arrow", {draw_alpha_sprite, run.sources.image[source_move_arrow]}},
        {"bm_alpha_blit/draw_alpha_sprite_h_flip/move_arrow_transposed",
         {draw_alpha_sprite_h_flip, run.sources.move_arrow_transposed}},
        {"bm_alpha_blit/draw_alpha_sprite_v_flip/move_arrow",
         {draw_alpha_sprite_v_flip, run.sources.image[source_move_arrow]}},
        {"bm_alpha_blit/draw_alpha_sprite/bigblue", {draw_alpha_sprite, run.sources.image[source_bigblue]}},
    };
    for (const auto& [name, blit] : blits)
        benchmark::RegisterBenchmark(name, [&run, blit = blit](benchmark::State& state) {
            // The canvas is not reset between passes, so the sprite is blended over its own
            // earlier copies and the time is that of the blit alone.
            for (auto _ : state) blit.first(run.canvas, blit.second, 50, 50);
        });
    const std::pair<const char*, BITMAP* (*)(BITMAP*)> transforms[] = {
        {"bm_transposed/hourglass", transposed}, {"bm_half_turned/hourglass", half_turned}};
    for (const auto& [name, transform] : transforms)
        benchmark::RegisterBenchmark(name, [&run, transform = transform](benchmark::State& state) {
            // Each transform returns a new bitmap, so the time includes allocating and freeing it.
            // The source is looked up when the benchmark runs, not when it is registered.
            for (auto _ : state) destroy_bitmap(transform(run.sources.image[source_hourglass]));
        });
    // Last: it loads the sources anew, and the images above point at the first ones.
    for (const set_cursor& cursor : cursor_set())
        if (cursor.rule != drawing_rule::none)
            benchmark::RegisterBenchmark((std::string("bm_frame/") + cursor.name).c_str(),
                                         [&run, &cursor](benchmark::State& state) { bm_frame(state, run, cursor); });
    benchmark::RegisterBenchmark("bm_load_source_images",
                                 [&run](benchmark::State& state) { bm_load_source_images(state, run); });
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the flags it recognises out of argv, so exactly one argument, the sprites folder,
    // should remain.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: bench-micro [benchmark flags] SPRITES_DIR\n";
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
    // Must come before any bitmap is loaded or created, since Allegro uses the current depth for
    // both.
    set_color_depth(32);
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/bench-micro-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    bench_run run;
    run.out_dir = tmpl;
    const std::string images = std::string(argv[1]) + "/images";
    // A relative link target would be resolved from the folder holding the link, so the path is
    // made absolute, and before chdir changes what it is relative to. realpath allocates the
    // result, which is freed below.
    char* real = realpath(images.c_str(), nullptr);
    if (!real || symlink(real, (run.out_dir + "/images").c_str()) != 0 || chdir(run.out_dir.c_str()) != 0) {
        std::perror(images.c_str());
        return 1;
    }
    std::free(real);
    // An empty result means success. The load comes after chdir so that images/ is found through
    // the link.
    if (!load_source_images(run.sources, run.notes).empty()) return 1;
    run.canvas = create_bitmap(128, 128);
    register_benchmarks(run);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::system(("rm -rf '" + run.out_dir + "'").c_str());
    return 0;
}
// Allegro requires this macro after main on platforms where it supplies the real entry point.
END_OF_MAIN()
