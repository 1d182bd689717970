// Time per call of the stages that touch every pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "encode/background.h"
#include "encode/planes.h"
#include "output/program_writer.h"
#include "reduce/dither.h"
#include "reduce/fit_frame.h"
#include "reduce/row_coders.h"

namespace tilecast {
namespace {

// A smooth picture with texture, so that the diffusion does real work: the
// nearest colour changes from pixel to pixel as in a photo.
void fill_photo_like(std::uint8_t* p, std::uint32_t w, std::uint32_t h) {
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x, p += 3) {
      const std::uint32_t noise = (x * 2654435761u ^ y * 40503u) >> 27;
      p[0] = static_cast<std::uint8_t>(x * 255 / w + noise);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>(((x + y) * 128) / (w + h) + 64 - noise);
    }
  }
}

// The plan worked out from the size, then each shown frame row filled from
// its source row, as the decoder does once the row has been decoded.
void BM_FitFrame(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  std::vector<std::uint8_t> photo(std::size_t{w} * h * 3);
  fill_photo_like(photo.data(), w, h);
  auto frame = std::make_unique<fitted_frame>();
  for (auto _ : state) {
    const fit_plan plan = fit_frame(w, h);
    for (int i = 0; i < plan.rows; ++i) {
      fit_row(plan, photo.data() + std::size_t{plan.source_row[i]} * w * 3, i, *frame);
    }
    benchmark::DoNotOptimize(frame->data());
  }
}
BENCHMARK(BM_FitFrame)->Args({6000, 4000})->Args({640, 480})->Unit(benchmark::kMillisecond);

std::unique_ptr<fitted_frame> photo_frame() {
  auto frame = std::make_unique<fitted_frame>();
  fill_photo_like(frame->data(), kFrameWidth, kFrameHeight);
  return frame;
}

// The frame that a 1 by 1 picture leaves: one grey pixel, black elsewhere.
std::unique_ptr<fitted_frame> small_picture_frame() {
  auto frame = std::make_unique<fitted_frame>();
  frame->fill(0);
  (*frame)[0] = (*frame)[1] = (*frame)[2] = 128;
  return frame;
}

void run_dither(benchmark::State& state, const fitted_frame& frame) {
  auto indices = std::make_unique<index_image>();
  for (auto _ : state) {
    dither_frame(frame, *indices);
    benchmark::DoNotOptimize(indices->data());
  }
}

void BM_DitherFrame(benchmark::State& state) { run_dither(state, *photo_frame()); }
BENCHMARK(BM_DitherFrame)->Unit(benchmark::kMillisecond);

// Each row coder this processor runs, the portable one too: dither_frame
// takes the fastest.
void BM_DitherFrameWith(benchmark::State& state, row_coder_function code) {
  const auto frame = photo_frame();
  auto indices = std::make_unique<index_image>();
  for (auto _ : state) {
    dither_frame_with(code, *frame, *indices);
    benchmark::DoNotOptimize(indices->data());
  }
}

const bool kCodersRegistered = [] {
  for (const row_coder& coder : usable_row_coders()) {
    benchmark::RegisterBenchmark((std::string("BM_DitherFrameWith/") + coder.name).c_str(),
                                 BM_DitherFrameWith, coder.code)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// The photo-like frame's index image, as the encoding stages get it.
std::unique_ptr<index_image> dithered_photo() {
  auto indices = std::make_unique<index_image>();
  dither_frame(*photo_frame(), *indices);
  return indices;
}

void BM_EncodePicture(benchmark::State& state) {
  const auto indices = dithered_photo();
  auto planes = std::make_unique<picture_planes>();
  for (auto _ : state) {
    build_planes(*indices, choose_background(*indices), *planes);
    benchmark::DoNotOptimize(planes->bitmap_a.data());
  }
}
BENCHMARK(BM_EncodePicture)->Unit(benchmark::kMillisecond);

void run_after_decoding(benchmark::State& state, const fitted_frame& frame) {
  auto indices = std::make_unique<index_image>();
  auto planes = std::make_unique<picture_planes>();
  auto image = std::make_unique<memory_image>();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) {
    dither_frame(frame, *indices);
    build_planes(*indices, choose_background(*indices), *planes);
    build_memory_image(*planes, *image);
    benchmark::DoNotOptimize(write_program(*image, sink));
  }
  std::fclose(sink);
}

// Everything a run does after the decode and the fit, in the driver's order:
// diffusion, background, cells, memory image and the write.
void BM_AfterDecoding_PhotoLike(benchmark::State& state) { run_after_decoding(state, *photo_frame()); }
BENCHMARK(BM_AfterDecoding_PhotoLike)->Unit(benchmark::kMillisecond);

void BM_AfterDecoding_SmallPicture(benchmark::State& state) {
  run_after_decoding(state, *small_picture_frame());
}
BENCHMARK(BM_AfterDecoding_SmallPicture)->Unit(benchmark::kMillisecond);

void BM_DitherFrame_SmallPicture(benchmark::State& state) { run_dither(state, *small_picture_frame()); }
BENCHMARK(BM_DitherFrame_SmallPicture)->Unit(benchmark::kMillisecond);

void BM_ChooseBackground(benchmark::State& state) {
  const auto indices = dithered_photo();
  for (auto _ : state) benchmark::DoNotOptimize(choose_background(*indices));
}
BENCHMARK(BM_ChooseBackground)->Unit(benchmark::kMicrosecond);

void BM_BuildPlanes(benchmark::State& state) {
  const auto indices = dithered_photo();
  auto planes = std::make_unique<picture_planes>();
  for (auto _ : state) {
    build_planes(*indices, 0, *planes);
    benchmark::DoNotOptimize(planes->bitmap_a.data());
  }
}
BENCHMARK(BM_BuildPlanes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tilecast
