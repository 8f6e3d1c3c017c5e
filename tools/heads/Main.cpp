// fernfizz-heads OUT FOLDER...: writes the index of every picture's size and sound's length under
// the asset folders (engine/resources/AssetHeads.h), which spares each run opening those files.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/resources/AssetHeads.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: fernfizz-heads OUT FOLDER...\n", stderr);
        return 2;
    }
    const std::vector<std::string> roots(argv + 2, argv + argc);
    const std::string text = fern::WriteAssetHeads(roots);
    // Written aside and renamed over the old index, so a run never reads half of one.
    const std::string out = argv[1], part = out + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0 ||
        std::rename(part.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "fernfizz-heads: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
