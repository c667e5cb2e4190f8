// Test helpers: C streams that hold given text, and what a stream was given.
#pragma once

#include <cstdio>
#include <string>

// A stream positioned at the start of text, as standard input would be.
inline std::FILE *stream_holding(const std::string &text)
{
    std::FILE *file = std::tmpfile();
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
    }
    return file;
}

// Everything written to a stream made by stream_holding or std::tmpfile.
inline std::string written_to(std::FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[512];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, count);
    }
    return text;
}
