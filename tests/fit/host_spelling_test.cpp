// The library's messages name the arguments as the host that calls it spells
// them, the command line's options by default: the caveat of a jackknife
// over few blocks, and a refused length of the counter and the scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnwick_inference.h"

namespace {

// Checks that the texts of the inference library follow the host last given to tarnwick_set_host.
// That choice outlasts the call, so a HostScope makes it for one loop pass and its destructor puts
// the command line back before the next case or test. Inside the scope a message is provoked, by a
// fit of few blocks or by a scan with a malformed window, and compared with the spelling expected
// of that host. The test of block numbers sets no host and looks only for words free of any
// argument name.
struct HostScope {
    explicit HostScope(int host) { tarnwick_set_host(&host); }
    // Goes back to the command line, not to the host set before, so scopes must not be nested.
    ~HostScope() {
        const int cli = TARNWICK_HOST_CLI;
        tarnwick_set_host(&cli);
    }
};

// The caveat of a one-theta fit of `blocks` equal blocks.
std::string caveatOf(int blocks) {
    std::vector<double> counts;
    for (int b = 0; b < blocks; ++b) {
        // Blocks differ a little: block 4, for example, is 9004, 320, 101, 104, 4.
        counts.insert(counts.end(), {9000.0 + b, 320.0, 100.0 + b % 3, 104.0, 4.0});
    }
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE);
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = 0.95;
    const int trace = 0;
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit(&blocks, counts.data(), &mode, &fixed, &bootstrap, &seed, &level, &trace,
                 result.data(), &status, message, &size);
    // The caveat comes with a fit that succeeds, so the message is read although the status is OK.
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return message;
}

TEST(HostSpelling, FewBlocksWarnInTheSpellingOfEachHost) {
    const struct {
        int host;
        const char *advice;
    } cases[] = {
        {TARNWICK_HOST_CLI,
         "give smaller blocks (--block-size 1Mb, say, or --block-length), or more sequence"},
        {TARNWICK_HOST_R, "give smaller blocks (block_size = '1Mb', say, or block =)"},
        {TARNWICK_HOST_PYTHON, "give smaller blocks (block_size='1Mb', say, or block_length=)"}};
    for (const auto &c : cases) {
        const HostScope scope(c.host);
        const std::string caveat = caveatOf(6);
        EXPECT_NE(caveat.find("only 6 blocks feed the jackknife (20 or more give steady standard "
                              "errors)"),
                  std::string::npos)
            << caveat;
        EXPECT_NE(caveat.find(c.advice), std::string::npos) << caveat;
    }
}

TEST(HostSpelling, TwoToNineteenBlocksAreFewAndOneOrTwentyAreNot) {
    // Both ends of the range that warns; 1, 20 and 40 below lie just outside it or well beyond.
    for (const int blocks : {2, 19}) {
        EXPECT_NE(caveatOf(blocks).find("blocks feed the jackknife"), std::string::npos) << blocks;
    }
    for (const int blocks : {1, 20, 40}) {
        EXPECT_EQ(caveatOf(blocks).find("feed the jackknife"), std::string::npos) << blocks;
    }
}

TEST(HostSpelling, ARefusedLengthNamesTheHostsArgument) {
    // The last case, host 7, expects the command line's spelling for that number.
    const struct {
        int host;
        const char *start;
    } cases[] = {{TARNWICK_HOST_CLI, "--window '20 kb': not a length"},
                 {TARNWICK_HOST_R, "window = '20 kb': not a length"},
                 {TARNWICK_HOST_PYTHON, "window='20 kb': not a length"},
                 {7, "--window '20 kb': not a length"}};
    for (const auto &c : cases) {
        const HostScope scope(c.host);
        const char *path = "absent.maf";
        const char *window = "20 kb";
        const char *output = "-";
        const double sites = 0.0;
        const int zero = 0;
        const int format = TARNWICK_SCAN_TSV;
        int status = -1;
        char message[TARNWICK_MESSAGE_SIZE];
        const int size = sizeof message;
        tarnwick_scan(&path, nullptr, nullptr, nullptr, nullptr, &zero, &zero, &zero, nullptr,
                      &zero, &window, nullptr, &sites, &zero, &zero, &format, nullptr, &zero, &zero,
                      &output, nullptr, nullptr, nullptr, &status, message, &size);
        EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT) << message;
        // rfind from position 0 can match only at the start, so the message must open with the
        // argument's name.
        EXPECT_EQ(std::string(message).rfind(c.start, 0), 0u) << message;
    }
}

}  // namespace
