// Test helpers: C streams that hold given text, what a stream was given, and
// the three streams of one dialogue.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "dialogue.h"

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

// The three streams of one dialogue, closed when the test is done with them,
// also when an assertion ends it early. Output and errors go to temporary
// files unless a test brings streams of its own.
struct dialogue_streams {
    std::FILE *in;
    std::FILE *out;
    std::FILE *err;

    explicit dialogue_streams(std::FILE *input, std::FILE *output = std::tmpfile(), std::FILE *errors = std::tmpfile())
        : in(input), out(output), err(errors)
    {}
    dialogue_streams(const dialogue_streams &) = delete;
    dialogue_streams &operator=(const dialogue_streams &) = delete;
    ~dialogue_streams()
    {
        for (std::FILE *stream : {in, out, err}) {
            if (stream != nullptr) {
                std::fclose(stream);
            }
        }
    }

    bool opened() const
    {
        return in != nullptr && out != nullptr && err != nullptr;
    }
    int run()
    {
        return run_dialogue(in, out, err);
    }
};
