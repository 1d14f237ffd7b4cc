#include "Platform/Graphics/BoxFilter.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace platform {
namespace {

// Weights in 1/2^14. A horizontal sum, shifted down by 6, keeps 8
// fractional bits in 16 bits; a vertical sum of those (at most 255 << 22)
// fits 32 bits and is shifted down by the remaining 22.
constexpr int kWeightBits = 14;
constexpr std::uint32_t kWeightOne = 1U << kWeightBits;
constexpr int kRowShift = 6;
constexpr int kOutShift = 2 * kWeightBits - kRowShift;

// For each output index along one axis: the source indices it covers (from
// `first`, `count` of them) and their weights, which add up to kWeightOne.
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<std::uint32_t> weights;
    int maxCount = 0;
};

AxisTaps axisTaps(int in, int out) {
    AxisTaps taps;
    taps.first.resize(static_cast<std::size_t>(out));
    taps.count.resize(static_cast<std::size_t>(out));
    taps.offset.resize(static_cast<std::size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        const double begin = i * step;
        const double end = std::min(static_cast<double>(in), (i + 1) * step);
        const int first = std::min(in - 1, static_cast<int>(std::floor(begin)));
        const int last = std::max(first, std::min(in - 1, static_cast<int>(std::ceil(end)) - 1));
        const auto at = static_cast<std::size_t>(i);
        taps.first[at] = first;
        taps.count[at] = last - first + 1;
        taps.offset[at] = static_cast<int>(taps.weights.size());
        const std::size_t start = taps.weights.size();
        std::uint32_t sum = 0;
        for (int j = first; j <= last; ++j) {
            const double overlap = std::min(end, j + 1.0) - std::max(begin, static_cast<double>(j));
            const auto weight =
                static_cast<std::uint32_t>(std::lround(std::max(0.0, overlap) / step * kWeightOne));
            taps.weights.push_back(weight);
            sum += weight;
        }
        // Rounding leaves the sum a unit or two off; the heaviest tap takes
        // the difference (modulo 2^32 either way) so that a flat colour stays
        // exactly that colour.
        *std::max_element(taps.weights.begin() + static_cast<std::ptrdiff_t>(start), taps.weights.end()) +=
            kWeightOne - sum;
        taps.maxCount = std::max(taps.maxCount, last - first + 1);
    }
    return taps;
}

// One source row reduced along x, into 16-bit values with 8 fractional bits.
void filterRow(const std::uint8_t* row, const AxisTaps& taps, std::span<std::uint16_t> out) {
    const std::size_t count = taps.first.size();
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint8_t* source = row + static_cast<std::size_t>(taps.first[x]) * 4;
        const std::uint32_t* weight = taps.weights.data() + taps.offset[x];
        std::uint32_t r = 0;
        std::uint32_t g = 0;
        std::uint32_t b = 0;
        std::uint32_t a = 0;
        for (int k = 0; k < taps.count[x]; ++k, source += 4) {
            const std::uint32_t w = weight[k];
            r += w * source[0];
            g += w * source[1];
            b += w * source[2];
            a += w * source[3];
        }
        constexpr std::uint32_t half = 1U << (kRowShift - 1);
        out[x * 4 + 0] = static_cast<std::uint16_t>((r + half) >> kRowShift);
        out[x * 4 + 1] = static_cast<std::uint16_t>((g + half) >> kRowShift);
        out[x * 4 + 2] = static_cast<std::uint16_t>((b + half) >> kRowShift);
        out[x * 4 + 3] = static_cast<std::uint16_t>((a + half) >> kRowShift);
    }
}

std::vector<std::uint8_t> resampleOpaque(const std::uint8_t* pixels, std::size_t stride, int width,
                                         int height, int outWidth, int outHeight) {
    const AxisTaps across = axisTaps(width, outWidth);
    const AxisTaps down = axisTaps(height, outHeight);
    const std::size_t rowValues = static_cast<std::size_t>(outWidth) * 4;
    // The rows reduced along x that the current output row needs, kept in a
    // ring: a source row shared by two output rows is reduced once.
    const auto ringSize = static_cast<std::size_t>(down.maxCount) + 1;
    std::vector<std::uint16_t> ring(ringSize * rowValues);
    std::vector<int> ringRow(ringSize, -1);
    std::vector<std::uint32_t> sums(rowValues);
    std::vector<std::uint8_t> out(rowValues * static_cast<std::size_t>(outHeight));
    for (int y = 0; y < outHeight; ++y) {
        const auto at = static_cast<std::size_t>(y);
        std::fill(sums.begin(), sums.end(), 0U);
        const std::uint32_t* weight = down.weights.data() + down.offset[at];
        for (int k = 0; k < down.count[at]; ++k) {
            const int sourceRow = down.first[at] + k;
            const std::size_t slot = static_cast<std::size_t>(sourceRow) % ringSize;
            std::span<std::uint16_t> reduced(ring.data() + slot * rowValues, rowValues);
            if (ringRow[slot] != sourceRow) {
                filterRow(pixels + static_cast<std::size_t>(sourceRow) * stride, across, reduced);
                ringRow[slot] = sourceRow;
            }
            const std::uint32_t w = weight[k];
            for (std::size_t i = 0; i < rowValues; ++i) sums[i] += w * reduced[i];
        }
        std::uint8_t* target = out.data() + at * rowValues;
        constexpr std::uint32_t half = 1U << (kOutShift - 1);
        for (std::size_t i = 0; i < rowValues; ++i)
            target[i] = static_cast<std::uint8_t>((sums[i] + half) >> kOutShift);
    }
    return out;
}

bool isOpaque(const std::uint8_t* pixels, std::size_t stride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (row[x * 4 + 3] != 255) return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> boxResample(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                      int outWidth, int outHeight) {
    if (isOpaque(pixels, stride, width, height)) {
        return resampleOpaque(pixels, stride, width, height, outWidth, outHeight);
    }
    // Averaged with their alpha as weight (premultiplied), and divided by it
    // again afterwards.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> premultiplied(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * stride;
        std::uint8_t* target = premultiplied.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            const unsigned alpha = source[i + 3];
            for (std::size_t c = 0; c < 3; ++c)
                target[i + c] = static_cast<std::uint8_t>((source[i + c] * alpha + 127) / 255);
            target[i + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    auto out = resampleOpaque(premultiplied.data(), rowBytes, width, height, outWidth, outHeight);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const unsigned alpha = out[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            out[i + c] =
                alpha == 0
                    ? 0
                    : static_cast<std::uint8_t>(std::min(255U, (out[i + c] * 255U + alpha / 2) / alpha));
        }
    }
    return out;
}

}  // namespace platform
