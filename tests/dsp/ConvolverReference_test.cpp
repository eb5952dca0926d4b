// The convolver's output equals the direct convolution (scipy, float64) at zero latency, for
// responses at both sides of every boundary between groups of partition schemes, each
// driven in a table of block sizes.

#include "dsp/convolution/Convolver.h"

#include "support/ConvolverReference.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using OVN::DSP::Convolver;

// Error bound, relative to sum|h| * max|x| (the largest output possible): a few float
// roundings of that (one is 6e-8). Long responses stay orders of magnitude below it; one
// missing or misplaced partition does not.
constexpr double kTolerance = 5e-7;
constexpr int64_t kInputLength = 1500;
const std::vector<int> kBlockSizes = {1, 2, 3, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1024, 4096};
// Responses of millions of samples make every pass long (the multiply-accumulate reads every
// spectrum once per block of the stage): they take a tiny size, the sizes around the
// sub-block and the largest only. The stages' work runs at sub-block boundaries whatever the
// block size, so smaller responses cover the rest of the table.
const std::vector<int> kLongBlockSizes = {3, 64, 65, 4096};

struct BoundaryCase {
    const char* name;
    int64_t lastLength; // the longest response of the lower row; one more selects the upper
    int lowerRow;
    int upperRow;
    int channels;
    const std::vector<int>* blockSizes;
};

const BoundaryCase kCases[] = {
    {"HeadEnd", 128, 0, 0, 2, &kBlockSizes},
    {"Rows0And1", 384, 0, 1, 2, &kBlockSizes},
    {"Rows24And25", 1920, 24, 25, 2, &kBlockSizes},
    {"Rows44And45", 6912, 44, 45, 2, &kBlockSizes},
    {"Rows55And56", 12288, 55, 56, 2, &kBlockSizes},
    {"Rows68And69", 27648, 68, 69, 2, &kBlockSizes},
    {"Rows84And85", 61440, 84, 85, 2, &kBlockSizes},
    {"Rows95And96", 110592, 95, 96, 2, &kBlockSizes},
    {"Rows111And112", 245760, 111, 112, 1, &kBlockSizes},
    {"Rows136And137", 688128, 136, 137, 1, &kBlockSizes},
    {"Rows157And158", 2162688, 157, 158, 1, &kLongBlockSizes},
    {"Rows185And186", 5898240, 185, 186, 1, &kLongBlockSizes},
};

class ConvolverReference : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ConvolverReference, EqualsDirectConvolutionOnBothSidesForEveryBlockSize)
{
    const BoundaryCase& tc = GetParam();
    std::vector<vt_test::ConvolutionReference> refs;
    ASSERT_TRUE(vt_test::makeConvolutionReferences({tc.lastLength, tc.lastLength + 1}, tc.channels, kInputLength,
                                                   int(tc.lastLength), refs));
    const int rows[] = {tc.lowerRow, tc.upperRow};
    auto convolver = std::make_unique<Convolver>();
    convolver->initialize();
    for (int side = 0; side < 2; ++side) {
        const vt_test::ConvolutionReference& ref = refs[size_t(side)];
        SCOPED_TRACE(testing::Message() << "response length " << ref.length);
        const float* responses[2] = {ref.responses[0].data(), tc.channels == 2 ? ref.responses[1].data() : nullptr};
        ASSERT_TRUE(convolver->setImpulseResponse(responses, tc.channels, int(ref.length)));
        EXPECT_EQ(convolver->scheme(), rows[side]);
        for (int blockSize : *tc.blockSizes) {
            SCOPED_TRACE(testing::Message() << "block size " << blockSize);
            convolver->reset();
            const std::vector<double> worst = vt_test::convolveAndCompare(*convolver, ref, blockSize);
            for (int c = 0; c < tc.channels; ++c)
                EXPECT_LE(worst[size_t(c)], kTolerance * ref.scale(c))
                    << "channel " << c << ": relative error " << worst[size_t(c)] / ref.scale(c);
        }
    }
    convolver->deinitialize();
}

INSTANTIATE_TEST_SUITE_P(SchemeGroupBoundaries, ConvolverReference, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.name); });

} // namespace
