// fernfizz-synth OUTDIR [NAME...]: renders every sound clip into OUTDIR as NAME.wav.
// The build passes the clip names it declares as outputs; the program refuses to run when they
// differ from its catalogue, so the two lists cannot drift apart unnoticed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/synth/Sounds.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fernfizz-synth OUTDIR [EXPECTED_CLIP_NAME...]\n");
        return 2;
    }
    std::vector<std::string> expected(argv + 2, argv + argc);
    if (!expected.empty()) {
        std::vector<std::string> actual;
        for (const fizz::synth::ClipInfo& info : fizz::synth::Catalogue())
            actual.push_back(info.name);
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        if (expected != actual) {
            for (const std::string& name : expected)
                if (!std::binary_search(actual.begin(), actual.end(), name))
                    std::fprintf(stderr, "fernfizz-synth: the build expects '%s', which has no recipe\n",
                                 name.c_str());
            for (const std::string& name : actual)
                if (!std::binary_search(expected.begin(), expected.end(), name))
                    std::fprintf(stderr, "fernfizz-synth: '%s' is missing from the build's clip list\n",
                                 name.c_str());
            return 1;
        }
    }
    const fern::Result<void> written = fizz::synth::WriteAllClips(argv[1]);
    if (!written) {
        std::fprintf(stderr, "fernfizz-synth: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
