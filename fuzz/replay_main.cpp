// Runs a fuzz target on saved inputs, without libFuzzer: each argument is a file or a folder
// (every file in it, in name order). The target is called the way libFuzzer calls it, so a
// target that needs Qt set up does it itself, in LLVMFuzzerInitialize or on its first input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

// The input in a heap block of exactly its size (never null), as libFuzzer passes it, so that
// a read past its end is caught.
static std::unique_ptr<uint8_t[]> readFile(const fs::path& path, size_t& size)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return nullptr;
    size = bytes.size();
    auto data = std::make_unique<uint8_t[]>(size);
    std::copy(bytes.begin(), bytes.end(), data.get());
    return data;
}

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(arg, ec))
                if (e.is_regular_file())
                    files.push_back(e.path());
            if (ec) {
                std::fprintf(stderr, "cannot read folder %s: %s\n", argv[i], ec.message().c_str());
                return 1;
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 1;
        }
    }
    // A replay of nothing proves nothing: an empty or misplaced corpus is an error.
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <file or folder>... (no inputs found)\n", argv[0]);
        return 1;
    }

    for (const fs::path& p : inputs) {
        size_t size = 0;
        const std::unique_ptr<uint8_t[]> data = readFile(p, size);
        if (!data) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            return 1;
        }
        std::fprintf(stderr, "Running %s (%zu bytes)\n", p.c_str(), size);
        LLVMFuzzerTestOneInput(data.get(), size);
    }
    std::fprintf(stderr, "Replayed %zu inputs\n", inputs.size());
    return 0;
}
