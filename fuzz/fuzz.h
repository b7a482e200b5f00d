// Fuzz targets: each reader of outside files (content templates, the preferences store and the
// save record in it, input scripts, settings.json) behind the libFuzzer entry point.
//
// Decisions:
// - One entry point per target, LLVMFuzzerTestOneInput, so the same file builds two ways: with
//   clang's libFuzzer (preset "fuzz", tools/fuzz.sh runs them for as long as asked) and, with any
//   compiler, against driver.cpp, which replays the seed corpus and a fixed number of mutations of
//   it (the ctests fuzz_*), so CI catches a regression without clang.
// - A target fails only by crashing, hanging or tripping a sanitizer: a bad input may be refused,
//   but only through the reader's documented error (ContentError, InputScriptError, a logged
//   problem). Any other exception escapes and is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace gumlab::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Quiets the engine's log once per process: a fuzzer logs every refused input otherwise.
void QuietLogs();

}  // namespace gumlab::fuzz
