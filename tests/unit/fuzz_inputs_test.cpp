#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dialogue_check.h"

namespace {

namespace fs = std::filesystem;

// Runs every input file of a folder through the dialogue check; returns how many.
int check_folder(const fs::path &folder)
{
    int checked = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(check_dialogue(reinterpret_cast<const unsigned char *>(input.data()), input.size()), "")
            << "input " << entry.path();
        ++checked;
    }
    return checked;
}

// The seed corpus holds the inputs worth trying on purpose; regressions/ every
// input the fuzzer ever found to fail.
TEST(FuzzInputs, SeedCorpusAndFoundFaultsPassTheDialogueCheck)
{
    const int checked = check_folder(LONGADD_FUZZ_DIR "/corpus") + check_folder(LONGADD_FUZZ_DIR "/regressions");
    EXPECT_GT(checked, 10);
}

}  // namespace
